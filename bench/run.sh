#!/usr/bin/env bash
# Runs every benchmark of the build folder given as $1: the benchmark
# programs, the bridge relay, the commands at scale against sqlite3 -json
# (bench/scale.sh) and start-up against the minimal WebKitGTK program
# (tests/e2e/measure-startup.mjs under Xvfb; VELSTRAND_BASELINE=<program>
# adds an older build of the program to the same runs).
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=1
done
if [ -x bench/bridge/run.sh ]; then
  echo "== bridge relay"
  bash bench/bridge/run.sh "$build"
fi
echo "== commands at scale against sqlite3 -json"
bash bench/scale.sh "$build"
echo "== start-up against the minimal WebKitGTK program"
xvfb-run -a -s '-screen 0 1400x900x24' dbus-run-session \
  node tests/e2e/measure-startup.mjs --app "$build/src/app/velstrand" \
  ${VELSTRAND_BASELINE:+--baseline "$VELSTRAND_BASELINE"} 7 2>/dev/null
