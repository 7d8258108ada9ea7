#!/usr/bin/env bash
# Runs the benchmarks: installs what is missing, builds (optimised) with the
# release file, makes a throwaway Wine prefix (ja_JP, code page 932) on an
# Xvfb display, and runs tavrin_bench, which prints every figure with its
# range, N and ratio, and at the end a Markdown table headed by the commit it
# ran on, to be pasted as it is. Arguments go to tavrin_bench (for instance
# --runs 41, --sizes 1000,10000, --only startup,lists,session,history,
# releaseall, --release-all-sizes 1000,10000, and --rescue-sizes 10000,100000
# for the search of 100,000 folders too, five minutes more). The default run
# takes about ten minutes after the build; the table is also left in
# $TAVRIN_BUILD_DIR/bench-table.md.
# TAVRIN_BENCH_BASELINE names an earlier Tavrin.exe for the display-scale
# figures (exe size and start-up at 96 dpi against it).
# TAVRIN_BENCH_PREFIX names the Wine prefix, made anew and deleted at the
# end (default build/bench-run); a folder these scripts did not make is
# refused, untouched.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

prefix="${TAVRIN_BENCH_PREFIX:-$TAVRIN_BUILD_DIR/bench-run}"
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac
if [ -n "${TAVRIN_WINEPREFIX:-}" ]; then
  tavrin_log "TAVRIN_WINEPREFIX is the run command's prefix: the benchmark leaves it alone and uses $prefix"
fi
# Before anything else: a folder this script did not make is not its to use.
if [ -e "$prefix" ] && [ ! -f "$prefix/$TAVRIN_MARKER" ]; then
  tavrin_own_folder "$prefix" || exit 3
fi

tavrin_packages
tavrin_build RelWithDebInfo
LC_MESSAGES=C cmake --build "$TAVRIN_BUILD_DIR" --target release -- --no-print-directory >/dev/null
tavrin_fresh_prefix "$prefix" || exit 3
cleanup() {
  WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
  tavrin_remove_own "$prefix" || true
  tavrin_stop_xvfb "${TAVRIN_XVFB_PID:-}"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
tavrin_display
tavrin_prefix "$prefix" persistent

win() { winepath -w "$1" 2>/dev/null; }
commit="$(git -C "$TAVRIN_ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [ "$commit" != unknown ] && [ -n "$(git -C "$TAVRIN_ROOT" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit with uncommitted changes"
fi
tavrin_log "display $DISPLAY, prefix $WINEPREFIX, $(nproc) cpus, $(wine --version 2>/dev/null), commit $commit"
out="$TAVRIN_BUILD_DIR/bench-output.txt"
set +e
wine "$TAVRIN_BUILD_DIR/bench/tavrin_bench.exe" --commit "$commit" \
  --tavrin "$(win "$TAVRIN_BUILD_DIR/src/Tavrin.exe")" \
  --release "$(win "$TAVRIN_BUILD_DIR/dist/Tavrin.exe")" \
  --minimal "$(win "$TAVRIN_BUILD_DIR/bench/bench_minimal.exe")" \
  --floor "$(win "$TAVRIN_BUILD_DIR/bench/bench_floor.exe")" \
  ${TAVRIN_BENCH_BASELINE:+--baseline "$(win "$TAVRIN_BENCH_BASELINE")"} \
  "$@" </dev/null | tee "$out"
status=${PIPESTATUS[0]}
set -e
# The Markdown part: from the heading line to the end.
sed -n '/^Measured on commit /,$p' "$out" >"$TAVRIN_BUILD_DIR/bench-table.md"
exit "$status"
