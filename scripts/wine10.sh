#!/usr/bin/env bash
# The suite under a later Wine: the machine's own build (its MinGW-w64, as
# the release is built), tested by scripts/test.sh inside a Debian trixie
# root with Wine 10, as root. The root is made once with mmdebstrap (about
# 30 s and 2 GB) in build/wine10/root and kept for later runs (delete
# build/wine10 to make it anew); the run's shards, artifacts and times are
# in build/wine10 too. The run has a mount namespace of its own, so the
# mounts it makes (/proc, /dev, /sys, /tmp, the source tree) end with it,
# however it ends. Arguments are ctest's, variables as for scripts/test.sh
# (TAVRIN_SHARDS for the number of shards); scripts/test.sh --wine10 calls
# it. CI keeps the machine's own Wine 8.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

top="$TAVRIN_BUILD_DIR/wine10"
fs="$top/root"
if [ "$(id -u)" -ne 0 ]; then
  tavrin_log "the Wine 10 run needs root (chroot and mounts)"
  exit 2
fi
if [ -e "$top" ] && [ ! -f "$top/$TAVRIN_MARKER" ]; then
  tavrin_own_folder "$top" || exit 3
fi

# What the root needs to build and run every test (the packages of lib.sh,
# and the tools the scripts call).
packages=(cmake make g++-mingw-w64-x86-64-posix wine wine64 xvfb xdotool x11-utils xauth
          fonts-ipafont-gothic locales libgtest-dev python3 attr imagemagick x11-xserver-utils
          mount passwd procps util-linux)
if [ ! -f "$top/root-ready" ]; then
  command -v mmdebstrap >/dev/null 2>&1 || {
    tavrin_log "installing mmdebstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
  }
  [ -d "$top" ] && tavrin_remove_own "$top"
  tavrin_own_folder "$top"
  tavrin_log "making a Debian trixie root with Wine 10 in $fs (about 30 s)"
  mmdebstrap --variant=apt --include="$(IFS=,; echo "${packages[*]}")" \
    --customize-hook='sed -i "s/^# *\(ja_JP.UTF-8 UTF-8\)/\1/; s/^# *\(en_US.UTF-8 UTF-8\)/\1/" "$1/etc/locale.gen"' \
    --customize-hook='chroot "$1" locale-gen >/dev/null' \
    trixie "$fs" http://deb.debian.org/debian >"$top/mmdebstrap.log" 2>&1 ||
    { tavrin_log "mmdebstrap failed: see $top/mmdebstrap.log"; exit 1; }
  touch "$top/root-ready"
fi

# The build, here; inside only its tests run (the run checks it has every
# one of the selected tests).
tavrin_packages
tavrin_build
# The tests name the programs the build found here (Python, Wine, bash) by
# their paths here: inside, each path leads to the root's own program.
for tool in TAVRIN_PYTHON TAVRIN_WINE TAVRIN_BASH; do
  path="$(sed -n "s/^$tool:[A-Z]*=//p" "$TAVRIN_BUILD_DIR/CMakeCache.txt")"
  [ -n "$path" ] || continue
  if [ ! -e "$fs$path" ] && [ ! -L "$fs$path" ]; then
    mkdir -p "$fs$(dirname "$path")"
    ln -s "/usr/bin/$(basename "$path")" "$fs$path"
  fi
done
expect="$top/expected-tests.txt"
(cd "$TAVRIN_BUILD_DIR" && ctest --show-only=json-v1 "$@") |
  python3 -c 'import json,sys; print("\n".join(t["name"] for t in json.load(sys.stdin)["tests"]))' >"$expect"
# The source tree, the build folder and /tmp (the X servers' locks and
# sockets, shared with the machine's other runs) at the same paths inside.
exec unshare --mount --propagation private bash -c '
  set -euo pipefail
  fs="$1" src="$2" build="$3" expect="$4" top="$5"; shift 5
  mount --rbind /dev "$fs/dev"
  mount -t proc proc "$fs/proc"
  mount --rbind /sys "$fs/sys"
  mount --bind /tmp "$fs/tmp"
  for d in "$src" "$build"; do
    mkdir -p "$fs$d"
    mountpoint -q "$fs$d" || mount --bind "$d" "$fs$d"
  done
  echo "[tavrin] $(chroot "$fs" wine --version 2>/dev/null || echo "no Wine") in $fs" >&2
  exec chroot "$fs" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    TERM="${TERM:-dumb}" CI="${CI:-}" TAVRIN_BUILD_DIR="$build" TAVRIN_EXPECT_TESTS="$expect" \
    TAVRIN_SKIP_BUILD=1 TAVRIN_TEST_DIR="$top/test-run" TAVRIN_ARTIFACTS="$top/artifacts" \
    TAVRIN_TEST_TIMES="$top/test-times.txt" \
    ${TAVRIN_DISPLAY:+TAVRIN_DISPLAY="$TAVRIN_DISPLAY"} ${TAVRIN_DISPLAYS:+TAVRIN_DISPLAYS="$TAVRIN_DISPLAYS"} \
    ${TAVRIN_SHARDS:+TAVRIN_SHARDS="$TAVRIN_SHARDS"} bash "$src/scripts/test.sh" "$@"
' _ "$fs" "$TAVRIN_ROOT" "$TAVRIN_BUILD_DIR" "$expect" "$top" "$@"
