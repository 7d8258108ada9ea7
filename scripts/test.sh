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
# A test that fails is run once more on its own, after the others: a net for
# a run that loses a window event to a busy machine, never a pass. Every
# test it had to run again is named at the end of the run and in
# $TAVRIN_ARTIFACTS/flaky.txt (empty when every test passed at the first
# try), and one that fails again fails the run.
flaky_list="$TAVRIN_ARTIFACTS/flaky.txt"
: >"$flaky_list"
status=0
if ! ctest --output-on-failure "$@"; then
  failed="$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2>/dev/null | sort -u)"
  tavrin_log "failed at the first try: $(echo $failed); running those again"
  ctest --output-on-failure --rerun-failed "$@" || status=$?
  still="$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2>/dev/null | sort -u)"
  [ "$status" -eq 0 ] && still=""
  for name in $failed; do
    if printf '%s\n' $still | grep -qx "$name"; then
      echo "$name failed twice" >>"$flaky_list"
    else
      echo "$name passed only when run again" >>"$flaky_list"
    fi
  done
fi
if [ -s "$flaky_list" ]; then
  tavrin_log "run again ($flaky_list):"
  sed 's/^/  /' "$flaky_list" >&2
else
  tavrin_log "every test passed at the first try"
fi
exit "$status"
