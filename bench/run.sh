#!/usr/bin/env bash
# Runs every benchmark program of the build folder given as $1.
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
