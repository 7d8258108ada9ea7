#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, and runs CTest in
# parallel shards, each with a Wine prefix (ja_JP, code page 932), an Xvfb
# display, a tiny drive T: and, when its tests need one, a standard user's
# prefix of its own. The suite waits far more than it computes, so shards,
# as many as the cores, the memory and the disk allow, balanced by the
# tests' durations, shorten it.
#
#   scripts/test.sh [--shards N] [--wine10] [ctest arguments, for instance -R core]
#
# TAVRIN_SHARDS=N is --shards N; TAVRIN_DISPLAYS (":120-:139" or
# ":120,:125") the shards' displays, else TAVRIN_DISPLAY (default :91) then
# :400-:499, each taken only when free. Everything of a run lives in
# TAVRIN_TEST_DIR (default build/test-run), made and marked by this script
# and deleted at the end with what it started (servers, mounts, the standard
# user's prefixes), also when the run is killed; a folder there that this
# script did not make is refused, untouched.
#
# --wine10 runs the same in a Debian trixie root with Wine 10
# (scripts/wine10.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/standard_user.sh"

TAVRIN_SCRIPTS="$TAVRIN_ROOT/scripts"
run_dir="${TAVRIN_TEST_DIR:-$TAVRIN_BUILD_DIR/test-run}"
case "$run_dir" in /*) ;; *) run_dir="$PWD/$run_dir" ;; esac

# Ends everything a run made, from the records its shards keep: ctest and
# the tests under it, the Wine servers (and their programs), the standard
# user's prefixes, the tiny drives, the displays; then the run's folder.
tavrin_test_cleanup() (
  set +eu
  local dir="$1" shard pid
  [ -f "$dir/$TAVRIN_MARKER" ] || return 0
  for shard in "$dir"/shard-*; do
    [ -d "$shard" ] || continue
    if [ -f "$shard/ctest.pgid" ]; then
      pid="$(cat "$shard/ctest.pgid")"
      kill -TERM -- "-$pid" 2>/dev/null && sleep 1 && kill -KILL -- "-$pid" 2>/dev/null
      rm -f "$shard/ctest.pgid"
    fi
    if [ -n "$(tavrin_wineserver_pid "$shard/wineprefix")" ]; then
      WINEPREFIX="$shard/wineprefix" wineserver -k </dev/null >/dev/null 2>&1 || true
    fi
    if [ -f "$shard/user_prefix" ]; then
      TAVRIN_USER_PREFIX="$(cat "$shard/user_prefix")" DISPLAY="$(cat "$shard/display" 2>/dev/null || echo :0)" \
        tavrin_standard_user_stop
      rm -f "$shard/user_prefix"
    fi
    if mountpoint -q "$shard/tiny_drive" 2>/dev/null; then
      umount "$shard/tiny_drive" 2>/dev/null || umount -l "$shard/tiny_drive" 2>/dev/null || true
    fi
    [ -f "$shard/xvfb.pid" ] && tavrin_stop_xvfb "$(cat "$shard/xvfb.pid")"
  done
  # A tiny drive still mounted keeps its folder: deleting stops at it.
  rm -rf --one-file-system "$dir" 2>/dev/null || tavrin_log "could not delete all of $dir"
)

# The watch that cleans up after a run that ended without doing it (killed).
if [ "${1:-}" = --reap ]; then
  trap '' INT TERM HUP
  while kill -0 "$2" 2>/dev/null; do sleep 1; done
  tavrin_test_cleanup "$3"
  exit 0
fi

shards_wanted="${TAVRIN_SHARDS:-}"
wine10=0
ctest_args=()
while (($#)); do
  case "$1" in
    --shards) shards_wanted="${2:?--shards needs a number}"; shift 2 ;;
    --shards=*) shards_wanted="${1#--shards=}"; shift ;;
    --wine10) wine10=1; shift ;;
    *) ctest_args+=("$1"); shift ;;
  esac
done
if [ -n "$shards_wanted" ] && ! [[ "$shards_wanted" =~ ^[1-9][0-9]*$ ]]; then
  tavrin_log "--shards wants a number of shards, 1 or more (got '$shards_wanted')"
  exit 2
fi
if ((wine10)); then
  export TAVRIN_SHARDS="$shards_wanted"
  exec bash "$TAVRIN_SCRIPTS/wine10.sh" "${ctest_args[@]}"
fi
if [ -n "${TAVRIN_WINEPREFIX:-}" ]; then
  tavrin_log "TAVRIN_WINEPREFIX is the run command's prefix: the tests leave it alone and make their own in $run_dir"
fi

# Before anything else: a folder this script did not make is not its to use.
if [ -e "$run_dir" ] && [ ! -f "$run_dir/$TAVRIN_MARKER" ]; then
  tavrin_own_folder "$run_dir" || exit 3
fi
mkdir -p "$TAVRIN_BUILD_DIR"
exec 9>"$TAVRIN_BUILD_DIR/.test-run.lock"
if ! flock -w 20 9; then
  tavrin_log "another test run uses $TAVRIN_BUILD_DIR: wait for it, or set TAVRIN_BUILD_DIR"
  exit 2
fi
# What a killed run left (its servers, mounts, prefixes) goes first.
tavrin_test_cleanup "$run_dir"

tavrin_packages
# The Wine 10 run tests the build made outside its root.
[ -n "${TAVRIN_SKIP_BUILD:-}" ] || tavrin_build
export TAVRIN_ARTIFACTS="${TAVRIN_ARTIFACTS:-$TAVRIN_BUILD_DIR/artifacts}"
mkdir -p "$TAVRIN_ARTIFACTS"
rm -f "$TAVRIN_ARTIFACTS"/shard-*.log
flaky_list="$TAVRIN_ARTIFACTS/flaky.txt"
: >"$flaky_list"

tavrin_own_folder "$run_dir" || exit 3
cleanup() {
  trap - EXIT INT TERM HUP
  tavrin_test_cleanup "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# Its own session, so that killing this run's process group leaves it.
setsid bash "$TAVRIN_SCRIPTS/test.sh" --reap $$ "$run_dir" </dev/null >/dev/null 2>&1 &

# The plan: the selected tests shared out by duration.
cd "$TAVRIN_BUILD_DIR"
ctest --show-only=json-v1 "${ctest_args[@]}" >"$run_dir/selected.json"
python3 -c 'import json,sys; print("\n".join(t["name"] for t in json.load(open(sys.argv[1]))["tests"]))' \
  "$run_dir/selected.json" >"$TAVRIN_ARTIFACTS/tests.txt"
# A run that must have the tests of another build (the Wine 10 run, those
# of the machine's own) checks it has every one.
if [ -n "${TAVRIN_EXPECT_TESTS:-}" ]; then
  lacking="$(sort "$TAVRIN_EXPECT_TESTS" | comm -23 - <(sort "$TAVRIN_ARTIFACTS/tests.txt"))"
  if [ -n "$lacking" ]; then
    tavrin_log "this build lacks tests that $TAVRIN_EXPECT_TESTS lists: $(echo $lacking)"
    exit 1
  fi
fi
times_file="${TAVRIN_TEST_TIMES:-$TAVRIN_BUILD_DIR/test-times.txt}"
cores="$(nproc)"
mem_mib="$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)"
disk_mib="$(df -Pm "$run_dir" | awk 'NR == 2 {print $4}')"
# A shard holds about 1 GiB of memory at its busiest and 0.7 GB of disk.
most="$cores"
((mem_mib / 1024 < most)) && most=$((mem_mib / 1024))
((disk_mib / 1000 < most)) && most=$((disk_mib / 1000))
((most < 1)) && most=1
[ -n "$shards_wanted" ] && most="$shards_wanted"
plan_shards() {
  python3 "$TAVRIN_SCRIPTS/shards.py" plan --selected "$run_dir/selected.json" \
    --max "$1" --times "$TAVRIN_ROOT/tests/test_times.txt" "$times_file" >"$run_dir/plan"
}
plan_shards "$most"
count="$(wc -l <"$run_dir/plan")"
if ((count == 0)); then
  tavrin_log "no test matches: ctest ${ctest_args[*]}"
  exit 1
fi

# The shards' displays: each an Xvfb of this run's own, on a free number.
if [ -n "${TAVRIN_DISPLAYS:-}" ]; then
  candidates="$TAVRIN_DISPLAYS"
else
  candidates="${TAVRIN_DISPLAY:-:91},:400-:499"
fi
display_numbers() {
  local part
  for part in ${1//,/ }; do
    part="${part//:/}"
    case "$part" in
      *-*) seq "${part%-*}" "${part#*-}" ;;
      *) echo "$part" ;;
    esac
  done
}
displays=()
for n in $(display_numbers "$candidates"); do
  ((${#displays[@]} < count)) || break
  if tavrin_start_xvfb ":$n"; then
    k=$((${#displays[@]} + 1))
    mkdir -p "$run_dir/shard-$k"
    echo "$TAVRIN_XVFB_PID" >"$run_dir/shard-$k/xvfb.pid"
    echo ":$n" >"$run_dir/shard-$k/display"
    displays+=(":$n")
  fi
done
if ((${#displays[@]} == 0)); then
  tavrin_log "no free display among $candidates (set TAVRIN_DISPLAYS)"
  exit 2
fi
if ((${#displays[@]} < count)); then
  tavrin_log "only ${#displays[@]} free displays among $candidates: ${#displays[@]} shards"
  plan_shards "${#displays[@]}"
  count="$(wc -l <"$run_dir/plan")"
fi
total="$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["tests"]))' "$run_dir/selected.json")"
tavrin_log "$total tests in $count shards ($cores cpus, $((mem_mib / 1024)) GiB of memory free, at most $most shards)"
while IFS=$'\t' read -r k user est nums names; do
  tavrin_log "  shard $k (${displays[k - 1]}, about $((est / 60)) min $((est % 60)) s): $names"
done <"$run_dir/plan"

# Each shard's prefix and tiny drive. The first prefix is made, the others
# copied from it (a few seconds less of wineboot each, and less load),
# before their servers start.
shard_dir() { echo "$run_dir/shard-$1"; }
export DISPLAY="${displays[0]}"
tavrin_prefix "$(shard_dir 1)/wineprefix" persistent
WINEPREFIX="$(shard_dir 1)/wineprefix" wineserver -k </dev/null >/dev/null 2>&1 || true
WINEPREFIX="$(shard_dir 1)/wineprefix" wineserver -w </dev/null >/dev/null 2>&1 || true
while IFS=$'\t' read -r k user est nums names; do
  dir="$(shard_dir "$k")"
  mkdir -p "$dir/ctest"
  [ "$k" -eq 1 ] || cp -a "$(shard_dir 1)/wineprefix" "$dir/wineprefix"
  # CTest of this shard: the build's tests, its own records (Testing/).
  printf 'subdirs("%s")\n' "$TAVRIN_BUILD_DIR" >"$dir/ctest/CTestTestfile.cmake"
  ctest --test-dir "$dir/ctest" --show-only=json-v1 "${ctest_args[@]}" -I "0,0,0,$nums" >"$dir/chosen.json"
  python3 "$TAVRIN_SCRIPTS/shards.py" check --plan "$run_dir/plan" --shard "$k" --json "$dir/chosen.json" ||
    { tavrin_log "this CTest numbers the tests of -I otherwise: cannot share them out"; exit 2; }
  (
    export DISPLAY="${displays[k - 1]}"
    tavrin_prefix "$dir/wineprefix" persistent
    tavrin_tiny_drive "$dir/tiny_drive"
    {
      echo "export DISPLAY='$DISPLAY' WINEPREFIX='$WINEPREFIX'"
      [ -n "${TAVRIN_TINY_DRIVE:-}" ] && echo "export TAVRIN_TINY_DRIVE='$TAVRIN_TINY_DRIVE'"
    } >"$dir/env"
  )
  # The account's prefix is this shard's alone: planned in a subshell, so
  # that no other shard inherits it.
  if [ "$user" = 1 ]; then
    (
      tavrin_standard_user_plan "$dir"
      echo "export TAVRIN_USER='$TAVRIN_USER'"
      if [ -n "${TAVRIN_USER_PREFIX:-}" ]; then
        echo "$TAVRIN_USER_PREFIX" >"$dir/user_prefix"
        echo "export TAVRIN_USER_PREFIX='$TAVRIN_USER_PREFIX'"
      else
        echo "export TAVRIN_USER_SKIP='$TAVRIN_USER_SKIP'"
      fi
    ) >>"$dir/env"
  fi
done <"$run_dir/plan"

# One ctest per shard, in a session of its own (so that a kill reaches the
# tests under it); each test's result line shows as it comes, named by shard.
# A shard with the standard-user test first makes the account's prefix
# (while the others start).
started=$SECONDS
shard_jobs=()
while IFS=$'\t' read -r k user est nums names; do
  dir="$(shard_dir "$k")"
  (
    source "$dir/env"
    if [ -n "${TAVRIN_USER_PREFIX:-}" ]; then
      tavrin_standard_user_prefix || tavrin_log "shard $k: the standard user's Wine prefix could not be made"
    fi
    setsid bash -c 'echo $$ >"$1/ctest.pgid"; shift; exec "$@"' _ "$dir" \
      ctest --test-dir "$dir/ctest" --output-on-failure --output-junit "$dir/junit.xml" \
      "${ctest_args[@]}" -I "0,0,0,$nums" </dev/null 2>&1 |
      tee "$TAVRIN_ARTIFACTS/shard-$k.log" |
      sed -un "s/^ *[0-9]*\/[0-9]* Test *#[0-9]*: /[shard $k] /p" >&2
  ) &
  shard_jobs+=($!)
done <"$run_dir/plan"
for job in "${shard_jobs[@]}"; do wait "$job" || true; done
first_try=$((SECONDS - started))
for k in $(seq "$count"); do rm -f "$(shard_dir "$k")/ctest.pgid"; done

# What each shard ran against what it was given: a test that did not run
# (its ctest cut short) counts as failed.
python3 "$TAVRIN_SCRIPTS/shards.py" report --plan "$run_dir/plan" --run-dir "$run_dir" >"$run_dir/results"
python3 "$TAVRIN_SCRIPTS/shards.py" times --file "$times_file" "$run_dir"/shard-*/junit.xml
status=0
failed="$(awk -F'\t' '$1 == "failed" || $1 == "missing"' "$run_dir/results")"
if [ -n "$failed" ]; then
  while IFS=$'\t' read -r what k name seconds; do
    if [ "$what" = missing ]; then
      tavrin_log "shard $k: $name did not run (see $TAVRIN_ARTIFACTS/shard-$k.log)"
    else
      tavrin_log "shard $k: $name failed at the first try; its output:"
      awk -v name="$name" '$0 ~ "Test +#[0-9]+: " name " " {on = 1; print; next}
        on && /^ +Start +[0-9]+: / {on = 0} on' "$TAVRIN_ARTIFACTS/shard-$k.log" | sed 's/^/    /' >&2
    fi
  done <<<"$failed"
  # A test that fails is run once more on its own, after the others, in its
  # shard's set-up: a net for a run that loses a window event to a busy
  # machine, never a pass. Every test it had to run again is named at the
  # end of the run and in $TAVRIN_ARTIFACTS/flaky.txt (empty when every test
  # passed at the first try), and one that fails again fails the run.
  tavrin_log "running again, one at a time: $(awk -F'\t' '{printf "%s ", $3}' <<<"$failed")"
  while IFS=$'\t' read -r what k name seconds; do
    dir="$(shard_dir "$k")"
    num="$(awk -F'\t' -v name="$name" '{n = split($5, a, " "); split($4, b, ",");
      for (i = 1; i <= n; i++) if (a[i] == name) print b[i]}' "$run_dir/plan")"
    rm -f "$dir/rerun.xml"
    (
      source "$dir/env"
      ctest --test-dir "$dir/ctest" --output-on-failure --output-junit "$dir/rerun.xml" \
        "${ctest_args[@]}" -I "0,0,0,$num" </dev/null 2>&1 | tee -a "$TAVRIN_ARTIFACTS/shard-$k.log" |
        sed -u "/^Internal ctest changing/d; s/^/[shard $k, again] /" >&2
    ) || true
    if grep -q "name=\"$name\".*status=\"run\"" "$dir/rerun.xml" 2>/dev/null; then
      echo "$name passed only when run again (shard $k)" >>"$flaky_list"
    else
      echo "$name failed twice (shard $k)" >>"$flaky_list"
      status=1
    fi
  done <<<"$failed"
fi
if [ -s "$flaky_list" ]; then
  tavrin_log "run again ($flaky_list):"
  sed 's/^/  /' "$flaky_list" >&2
else
  tavrin_log "every test passed at the first try"
fi
if cut -f2 "$run_dir/plan" | grep -qx 1 && id -u "$TAVRIN_USER" >/dev/null 2>&1; then
  tavrin_log "the account ${TAVRIN_USER} stays for later runs; userdel -r ${TAVRIN_USER} removes it (and its files)"
fi

# The closing lines, as ctest's, over the whole run.
ran="$(wc -l <"$run_dir/results")"
failed_twice="$(grep -c 'failed twice' "$flaky_list" || true)"
skipped="$(awk -F'\t' '$1 == "skipped"' "$run_dir/results" | wc -l)"
if ((ran != total)); then
  tavrin_log "the shards were given $ran tests of the $total selected"
  status=1
fi
if ((skipped)); then
  echo "The following tests did not run:"
  awk -F'\t' '$1 == "skipped" {printf "\t  %s (Skipped, shard %s)\n", $3, $2}' "$run_dir/results"
fi
if ((failed_twice)); then
  echo "The following tests FAILED:"
  grep 'failed twice' "$flaky_list" | sed 's/ failed twice (\(.*\))/ (Failed, \1)/; s/^/\t  /'
fi
echo "$(( (total - failed_twice) * 100 / total ))% tests passed, $failed_twice tests failed out of $total"
echo "Total Test time (real) = $((SECONDS - started)).00 sec (first try $first_try s, $count shards)"
exit "$status"
