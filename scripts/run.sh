#!/usr/bin/env bash
# Starts Tavrin in window mode. On Windows it just runs the exe; elsewhere it
# installs what is missing, builds the program alone (build/src/Tavrin.exe,
# not the tests) and runs it under Wine on $DISPLAY. Arguments go to the
# program.
case "$(uname -s)" in
  MINGW*|MSYS*|CYGWIN*)
    exec "$(dirname "$0")/../build/src/Tavrin.exe" "$@" ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The program first asks for its password: on a display no one sees it would
# wait for ever. An Xvfb display is started only when asked for by name.
if [ -z "${DISPLAY:-}" ] && [ -z "${TAVRIN_DISPLAY:-}" ]; then
  tavrin_log "no \$DISPLAY: Tavrin needs a screen to ask for its password on."
  tavrin_log "run this from a desktop session (or over ssh -X), or name an Xvfb display on purpose:"
  tavrin_log "  TAVRIN_DISPLAY=:91 scripts/run.sh   (the window is then on a screen no one sees)"
  exit 2
fi

tavrin_packages
tavrin_build RelWithDebInfo Tavrin
tavrin_display
tavrin_prefix "${TAVRIN_WINEPREFIX:-$HOME/.local/share/tavrin/wineprefix}"
tavrin_log "display $DISPLAY, prefix $WINEPREFIX, program $TAVRIN_BUILD_DIR/src/Tavrin.exe"
wine "$TAVRIN_BUILD_DIR/src/Tavrin.exe" "$@"
