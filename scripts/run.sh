#!/usr/bin/env bash
# Starts Tavrin in window mode: installs what is missing, builds the program
# alone (not the tests) and runs it, under Wine on $DISPLAY elsewhere than on
# Windows. Arguments go to the program. What it started for the program (an
# Xvfb display, Wine's server) ends when the program does.
case "$(uname -s)" in
  MINGW*|MSYS*|CYGWIN*)
    # Windows: CMake's default generator. Visual Studio's puts the exe in
    # build/src/Release/, a single-configuration one in build/src/.
    set -euo pipefail
    root="$(cd "$(dirname "$0")/.." && pwd)"
    build="${TAVRIN_BUILD_DIR:-$root/build}"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --config Release --target Tavrin
    for exe in "$build/src/Release/Tavrin.exe" "$build/src/Tavrin.exe"; do
      [ -f "$exe" ] && exec "$exe" "$@"
    done
    echo "[tavrin] the build made no Tavrin.exe in $build/src" >&2
    exit 1 ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The program first asks for its password: on a display no one sees it would
# wait for ever. An Xvfb display is started only when asked for by name.
if [ -z "${DISPLAY:-}" ] && [ -z "${TAVRIN_DISPLAY:-}" ]; then
  tavrin_log "no \$DISPLAY: Tavrin needs a screen to ask for its password on."
  tavrin_log "run this from a desktop session (or over ssh -X), or name an Xvfb display on purpose,"
  tavrin_log "a number no other program uses (the tests take :91 and :400-:499 unless told otherwise):"
  tavrin_log "  TAVRIN_DISPLAY=:50 scripts/run.sh   (the window is then on a screen no one sees)"
  exit 2
fi

tavrin_packages
tavrin_build RelWithDebInfo Tavrin
prefix="${TAVRIN_WINEPREFIX:-$HOME/.local/share/tavrin/wineprefix}"
# A Wine server already running for the prefix is someone else's: it stays.
own_server=1
[ -n "$(tavrin_wineserver_pid "$prefix")" ] && own_server=0
finish() {
  local how="$1"
  trap - EXIT INT TERM HUP
  if ((own_server)); then
    # Wine's services end with the server, which ends by itself a few
    # seconds after the last program of the prefix; when the run is
    # interrupted, at once.
    if [ "$how" = interrupted ]; then
      WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
    fi
    WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  tavrin_stop_xvfb "${TAVRIN_XVFB_PID:-}"
}
trap 'finish ended' EXIT
trap 'finish interrupted; exit 130' INT
trap 'finish interrupted; exit 143' TERM
trap 'finish interrupted; exit 129' HUP
tavrin_display
tavrin_prefix "$prefix"
tavrin_log "display $DISPLAY, prefix $WINEPREFIX, program $TAVRIN_BUILD_DIR/src/Tavrin.exe"
status=0
wine "$TAVRIN_BUILD_DIR/src/Tavrin.exe" "$@" || status=$?
exit "$status"
