#!/usr/bin/env bash
# Runs the benchmarks: installs what is missing, builds (optimised) with the
# release file, makes a throwaway Wine prefix (ja_JP, code page 932) on an
# Xvfb display, and runs tavrin_bench, which prints every figure with its
# ratio and a Markdown table at the end. Arguments go to tavrin_bench
# (for instance --runs 41, --sizes 1000,10000, --only startup,lists, and
# --rescue-sizes 10000,100000 for the search of 100,000 folders too, five
# minutes more). The default run takes about nine minutes after the build.
# TAVRIN_BENCH_BASELINE names an earlier Tavrin.exe for the display-scale
# figures (exe size and start-up at 96 dpi against it).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

tavrin_packages
tavrin_build RelWithDebInfo
LC_MESSAGES=C cmake --build "$TAVRIN_BUILD_DIR" --target release -- --no-print-directory >/dev/null
tavrin_display
prefix="${TAVRIN_WINEPREFIX:-$TAVRIN_BUILD_DIR/bench-prefix}"
rm -rf "$prefix"
tavrin_prefix "$prefix"
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -n "${TAVRIN_XVFB_PID:-}" ] && kill "$TAVRIN_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

win() { winepath -w "$1" 2>/dev/null; }
tavrin_log "display $DISPLAY, prefix $WINEPREFIX, $(nproc) cpus, $(wine --version 2>/dev/null)"
wine "$TAVRIN_BUILD_DIR/bench/tavrin_bench.exe" \
  --tavrin "$(win "$TAVRIN_BUILD_DIR/src/Tavrin.exe")" \
  --release "$(win "$TAVRIN_BUILD_DIR/dist/Tavrin.exe")" \
  --minimal "$(win "$TAVRIN_BUILD_DIR/bench/bench_minimal.exe")" \
  --floor "$(win "$TAVRIN_BUILD_DIR/bench/bench_floor.exe")" \
  ${TAVRIN_BENCH_BASELINE:+--baseline "$(win "$TAVRIN_BENCH_BASELINE")"} \
  "$@" </dev/null
