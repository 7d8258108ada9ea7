#!/usr/bin/env bash
# Starts Tavrin in window mode. On Windows it just runs the exe; elsewhere it
# installs what is missing, builds, and runs it under Wine (on $DISPLAY, or
# on a fresh Xvfb display when there is none). Arguments go to the program.
case "$(uname -s)" in
  MINGW*|MSYS*|CYGWIN*)
    exec "$(dirname "$0")/../build/src/Tavrin.exe" "$@" ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

tavrin_packages
tavrin_build
tavrin_display
tavrin_prefix "${TAVRIN_WINEPREFIX:-$HOME/.local/share/tavrin/wineprefix}"
tavrin_log "display $DISPLAY, prefix $WINEPREFIX"
wine "$TAVRIN_BUILD_DIR/src/Tavrin.exe" "$@"
