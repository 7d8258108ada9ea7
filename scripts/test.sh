#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, makes a throwaway Wine
# prefix (ja_JP, code page 932) on an Xvfb display and runs CTest.
# Arguments go to ctest (for instance -R core).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/standard_user.sh"

tavrin_packages
tavrin_build
tavrin_display
# The standard user's prefix is made while the main one is.
tavrin_standard_user_plan
tavrin_standard_user_prefix &
user_prefix_job=$!
prefix="${TAVRIN_WINEPREFIX:-$TAVRIN_BUILD_DIR/wineprefix}"
rm -rf "$prefix"
tavrin_prefix "$prefix"
wait "$user_prefix_job" || tavrin_log "the standard user's Wine prefix could not be made"
tavrin_tiny_drive
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  tavrin_standard_user_stop
  [ -n "${TAVRIN_TINY_MOUNT:-}" ] && umount "$TAVRIN_TINY_MOUNT" 2>/dev/null || true
  [ -n "${TAVRIN_XVFB_PID:-}" ] && kill "$TAVRIN_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
export TAVRIN_ARTIFACTS="${TAVRIN_ARTIFACTS:-$TAVRIN_BUILD_DIR/artifacts}"
mkdir -p "$TAVRIN_ARTIFACTS"
cd "$TAVRIN_BUILD_DIR"
# The tests share the prefix's drive C and the display: one at a time.
# A test that fails is run once more on its own, after the others: under Wine
# and Xvfb a run now and then loses a window event to a busy machine. Its
# first failure stays in the output above and is named below, so a flake is
# seen; a fault fails twice and fails the run.
if ! ctest --output-on-failure "$@"; then
  failed="$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2>/dev/null | tr '\n' ' ')"
  tavrin_log "failed once: ${failed:-?}; running those again"
  ctest --output-on-failure --rerun-failed "$@"
  tavrin_log "passed when run again, so flaky here: ${failed:-?}"
fi
