#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, makes a throwaway Wine
# prefix (ja_JP, code page 932) on an Xvfb display and runs CTest.
# Arguments go to ctest (for instance -R core).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

tavrin_packages
tavrin_build
tavrin_display
prefix="${TAVRIN_WINEPREFIX:-$TAVRIN_BUILD_DIR/wineprefix}"
rm -rf "$prefix"
tavrin_prefix "$prefix"
tavrin_tiny_drive
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -n "${TAVRIN_TINY_MOUNT:-}" ] && umount "$TAVRIN_TINY_MOUNT" 2>/dev/null || true
  [ -n "${TAVRIN_XVFB_PID:-}" ] && kill "$TAVRIN_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
export TAVRIN_ARTIFACTS="${TAVRIN_ARTIFACTS:-$TAVRIN_BUILD_DIR/artifacts}"
mkdir -p "$TAVRIN_ARTIFACTS"
cd "$TAVRIN_BUILD_DIR"
# The tests share the prefix's drive C and the display: one at a time.
ctest --output-on-failure "$@"
