#!/usr/bin/env bash
# The test and benchmark commands never use or delete a folder they did not
# make: named as their folder, one with files and without their marker is
# refused (exit 3, with the reason), before anything is installed or built,
# and left exactly as it was.
set -u
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# Every name, size, mode, time and content below the folder.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %m %T@ %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# A folder as a user's Wine prefix looks, with a file of theirs.
make_prefix() {
  mkdir -p "$1/drive_c/users/me/AppData/Local/Tavrin" "$1/dosdevices"
  printf '"C:\\data\\folder"\r\n' >"$1/drive_c/users/me/AppData/Local/Tavrin/5_TavrFL.dat"
  printf 'WINE REGISTRY Version 2\n' >"$1/user.reg"
  ln -s ../drive_c "$1/dosdevices/c:"
  echo "" >"$1/.tavrin-ready"
}

# script, variable naming its folder, what to put there
cases=(
  "test.sh TAVRIN_TEST_DIR prefix"
  "test.sh TAVRIN_TEST_DIR file"
  "bench.sh TAVRIN_BENCH_PREFIX prefix"
)
for c in "${cases[@]}"; do
  read -r script variable kind <<<"$c"
  target="$work/$script-$kind"
  if [ "$kind" = prefix ]; then make_prefix "$target"; else echo "notes" >"$target"; fi
  before="$(if [ -d "$target" ]; then snapshot "$target"; else sha256sum "$target"; fi)"
  out="$(timeout 120 env -u TAVRIN_WINEPREFIX "$variable=$target" TAVRIN_BUILD_DIR="$work/build" \
    bash "$root/scripts/$script" 2>&1 </dev/null)"
  rc=$?
  after="$(if [ -d "$target" ]; then snapshot "$target"; else sha256sum "$target"; fi)"
  problems=()
  [ "$rc" -eq 3 ] || problems+=("exit code $rc, not 3")
  grep -q "refusing to use" <<<"$out" || problems+=("no message saying it refuses")
  [ "$before" = "$after" ] || problems+=("the folder changed")
  [ -e "$work/build" ] && problems+=("it made the build folder: it went on")
  if ((${#problems[@]})); then
    failures=$((failures + 1))
    echo "FAILED $script with $variable naming a $kind: ${problems[*]}"
    echo "$out" | sed 's/^/    /'
  else
    echo "ok     $script with $variable naming a $kind: refused ($(head -1 <<<"$out"))"
  fi
  rm -rf "$work/build"
done
exit $((failures > 0))
