# Shared set-up of the run and test commands: packages, locale, build,
# display and Wine prefix. Sourced, not run.
set -euo pipefail

TAVRIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TAVRIN_BUILD_DIR="${TAVRIN_BUILD_DIR:-$TAVRIN_ROOT/build}"
# LANG=ja_JP.UTF-8 is set by tavrin_packages once the locale exists: set
# before, every program started meanwhile (apt, perl) warns of it.
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine's menu builder would write start-menu entries into the Unix home
# (~/.config/menus, ~/.local/share/applications) for every prefix made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
export WINEARCH=win64

tavrin_log() { printf '[tavrin] %s\n' "$*" >&2; }

tavrin_packages() {
  local need=()
  local pkgs=(cmake make g++-mingw-w64-x86-64-posix wine wine64 xvfb xdotool x11-utils xauth
              fonts-ipafont-gothic locales libgtest-dev python3 attr imagemagick x11-xserver-utils)
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if ((${#need[@]})); then
    tavrin_log "installing: ${need[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
  # ja_JP for the program's own runs; en_US for the core's file tests under
  # an English ANSI code page (1252).
  local loc
  for loc in ja_JP en_US; do
    if ! locale -a 2>/dev/null | grep -qi "^$loc.utf8\$"; then
      tavrin_log "generating the $loc.UTF-8 locale"
      local sudo=""
      [ "$(id -u)" -ne 0 ] && sudo="sudo"
      $sudo sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
      $sudo locale-gen >/dev/null
    fi
  done
  export LANG=ja_JP.UTF-8
}

# Builds into $TAVRIN_BUILD_DIR: every target, or only those named after the
# build type (the run command builds the program alone).
tavrin_build() {
  local type="${1:-RelWithDebInfo}"
  shift || true
  local targets=()
  (($#)) && targets=(--target "$@")
  LC_MESSAGES=C cmake -S "$TAVRIN_ROOT" -B "$TAVRIN_BUILD_DIR" -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_TOOLCHAIN_FILE="$TAVRIN_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
  LC_MESSAGES=C cmake --build "$TAVRIN_BUILD_DIR" -j "$(nproc)" "${targets[@]}" -- --no-print-directory
}

# Starts an Xvfb server on display $1 (":N") and sets TAVRIN_XVFB_PID;
# fails when the display is taken (a server answers, or another live
# process holds its lock).
tavrin_start_xvfb() {
  local display="$1" n="${1#:}" holder=""
  xdpyinfo -display "$display" >/dev/null 2>&1 && return 1
  if [ -f "/tmp/.X$n-lock" ]; then
    holder="$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null || true)"
    [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null && return 1
    # A display left behind by an ended session has only its files.
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  fi
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  TAVRIN_XVFB_PID=$!
  local _
  for _ in $(seq 100); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && return 0
    kill -0 "$TAVRIN_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$TAVRIN_XVFB_PID" 2>/dev/null || true
  unset TAVRIN_XVFB_PID
  return 1
}

# Ends the Xvfb server of pid $1 if it is still the one started here.
tavrin_stop_xvfb() {
  local pid="${1:-}"
  [ -n "$pid" ] || return 0
  case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
    Xvfb) kill "$pid" 2>/dev/null || true ;;
  esac
}

# Uses $TAVRIN_DISPLAY (default :91), starting Xvfb there unless a server
# answers, or the current $DISPLAY when no display is named. Sets
# TAVRIN_XVFB_PID when it started the server.
tavrin_display() {
  unset TAVRIN_XVFB_PID
  if [ -n "${TAVRIN_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    export DISPLAY="${TAVRIN_DISPLAY:-:91}"
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      tavrin_start_xvfb "$DISPLAY" || { tavrin_log "cannot start Xvfb on $DISPLAY"; return 1; }
    fi
  fi
}

# A folder the scripts make for themselves carries a marker file; only such
# a folder is ever emptied or deleted by them. Given a folder, makes it (a
# missing or empty one) and marks it, or keeps it when it has the marker,
# or refuses: a folder without the marker is someone else's.
TAVRIN_MARKER=.tavrin-made-by-scripts
tavrin_own_folder() {
  local dir="$1"
  if [ -e "$dir" ] && [ ! -d "$dir" ]; then
    tavrin_log "refusing to use $dir: it is not a folder"
    return 3
  fi
  if [ -d "$dir" ] && [ ! -f "$dir/$TAVRIN_MARKER" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
    tavrin_log "refusing to use or delete $dir: it holds files and no $TAVRIN_MARKER marker, so these"
    tavrin_log "scripts did not make it (it may be a Wine prefix in use, with its programs' files)."
    tavrin_log "Name a missing or empty folder instead; the scripts make it, mark it and may delete it."
    return 3
  fi
  mkdir -p "$dir"
  printf 'Made by the Tavrin scripts (%s); they delete this folder when done with it.\n' \
    "$(date -u +%FT%TZ)" >"$dir/$TAVRIN_MARKER"
}

# Deletes a folder the scripts made (it has the marker); refuses any other.
tavrin_remove_own() {
  local dir="$1"
  [ -e "$dir" ] || return 0
  if [ ! -f "$dir/$TAVRIN_MARKER" ]; then
    tavrin_log "not deleting $dir: it has no $TAVRIN_MARKER marker, so these scripts did not make it"
    return 3
  fi
  rm -rf --one-file-system "$dir"
}

# Makes $1 a new, empty, marked folder for a Wine prefix: one the scripts
# made before is ended (its wineserver) and deleted first; any other with
# files in it is refused.
tavrin_fresh_prefix() {
  local dir="$1"
  tavrin_own_folder "$dir" || return 3
  if [ -n "$(tavrin_wineserver_pid "$dir")" ]; then
    WINEPREFIX="$dir" wineserver -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX="$dir" wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  tavrin_remove_own "$dir" && tavrin_own_folder "$dir"
}

# The pid of the wineserver of prefix $1, if one runs (as this user): the
# server works in a folder named after the prefix's device and inode.
tavrin_wineserver_pid() {
  [ -d "$1" ] || return 0
  local id p
  id="$(printf 'server-%x-%x' $(stat -L -c '%d %i' "$1"))"
  for p in /proc/[0-9]*; do
    case "$(cat "$p/comm" 2>/dev/null)" in
      wineserver*) [ "$(basename "$(readlink "$p/cwd" 2>/dev/null)")" = "$id" ] && [ -O "$p" ] &&
        echo "${p#/proc/}" ;;
    esac
  done
  return 0
}

# Makes the Wine prefix if missing, and starts its services. With
# "persistent" as $2 its wineserver stays until told to end (wineserver -k),
# with its standard streams detached (else Wine's services keep a test
# runner's output pipe open for ever); without, it ends by itself a few
# seconds after the last program of the prefix.
tavrin_prefix() {
  export WINEPREFIX="$1"
  mkdir -p "$(dirname "$WINEPREFIX")"
  [ "${2:-}" = persistent ] && { wineserver -p </dev/null >/dev/null 2>&1 || true; }
  if [ ! -f "$WINEPREFIX/.tavrin-ready" ]; then
    tavrin_log "preparing the Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    # Text metrics of the real font: MS P Gothic is served by IPAPGothic.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f \
      </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS PGothic' /t REG_SZ /d IPAPGothic /f \
      </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.tavrin-ready"
  fi
  # The tests' and the benchmark's prefixes keep nothing of the Unix home.
  [ "${2:-}" = persistent ] && tavrin_profile_of_its_own "$WINEPREFIX"
  # Wine's services start with the first program of a session: start them
  # here, detached, before any test runner owns the output.
  wineboot </dev/null >/dev/null 2>&1 || true
}

# A new prefix's Desktop, Documents, Downloads, Music, Pictures and Videos
# are links to the Unix home ($HOME itself when it has no such folders):
# whatever empties or renames a folder through one of them (a test's clean-up
# that recurses, the program under test) would act on the home. They become
# plain folders of the prefix. $2, when given, runs the commands as another
# account (the standard user's prefix).
tavrin_profile_of_its_own() {
  local prefix="$1" as="${2:-}" link
  for link in "$prefix"/drive_c/users/*/*; do
    if $as test -L "$link"; then
      $as rm -f "$link" && $as mkdir -p "$link"
    fi
  done
}

# A tiny RAM disk as drive T: of $WINEPREFIX, mounted at $1 (when this user
# may mount one), so that tests meet a real full disk. Sets
# TAVRIN_TINY_DRIVE=T: for them and TAVRIN_TINY_MOUNT; without it those tests
# are skipped.
tavrin_tiny_drive() {
  local mnt="$1"
  unset TAVRIN_TINY_DRIVE TAVRIN_TINY_MOUNT
  mkdir -p "$mnt"
  if mountpoint -q "$mnt" || mount -t tmpfs -o size=64k,mode=0777 tmpfs "$mnt" 2>/dev/null; then
    ln -sfn "$mnt" "$WINEPREFIX/dosdevices/t:"
    export TAVRIN_TINY_DRIVE="T:"
    TAVRIN_TINY_MOUNT="$mnt"
  else
    tavrin_log "no tiny drive (cannot mount a tmpfs): the full-disk tests are skipped"
  fi
}
