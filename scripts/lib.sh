# Shared set-up of the run and test commands: packages, locale, build,
# display and Wine prefix. Sourced, not run.
set -euo pipefail

TAVRIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TAVRIN_BUILD_DIR="${TAVRIN_BUILD_DIR:-$TAVRIN_ROOT/build}"
export LANG=ja_JP.UTF-8
export WINEDEBUG="${WINEDEBUG:--all}"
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

# Starts Xvfb on $TAVRIN_DISPLAY (default :91) unless a display is given.
tavrin_display() {
  if [ -n "${TAVRIN_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    export DISPLAY="${TAVRIN_DISPLAY:-:91}"
    local n="${DISPLAY#:}"
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      # A display left behind by an ended session has only its files.
      rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
      Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
      TAVRIN_XVFB_PID=$!
      for _ in $(seq 100); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    fi
  fi
}

# Makes the Wine prefix if missing, with a persistent wineserver whose
# standard streams are detached (else Wine's services keep a test runner's
# output pipe open for ever).
tavrin_prefix() {
  export WINEPREFIX="$1"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineserver -p </dev/null >/dev/null 2>&1 || true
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
  # Wine's services start with the first program of a session: start them
  # here, detached, before any test runner owns the output.
  wineboot </dev/null >/dev/null 2>&1 || true
}

# A tiny RAM disk as Wine drive T: (when this user may mount one), so that
# tests meet a real full disk. Sets TAVRIN_TINY_DRIVE=T: for them; without
# it those tests are skipped.
tavrin_tiny_drive() {
  local mnt="$TAVRIN_BUILD_DIR/tiny_drive"
  mkdir -p "$mnt"
  if mountpoint -q "$mnt" || mount -t tmpfs -o size=64k,mode=0777 tmpfs "$mnt" 2>/dev/null; then
    ln -sfn "$mnt" "$WINEPREFIX/dosdevices/t:"
    export TAVRIN_TINY_DRIVE="T:"
    TAVRIN_TINY_MOUNT="$mnt"
  else
    tavrin_log "no tiny drive (cannot mount a tmpfs): the full-disk tests are skipped"
  fi
}
