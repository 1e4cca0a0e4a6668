#!/usr/bin/env bash
# Lock-step round trips (10,000 by default) through velstrand-mcp and through
# socat to a line echo server on loopback. Usage: bench/bridge/run.sh BUILD_DIR
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
command -v socat >/dev/null 2>&1 || { echo "socat is not installed (scripts/install-deps.sh)" >&2; exit 1; }

cmake --build "$build_dir" --target velstrand-mcp velstrand-mcp-bench
bridge=$build_dir/src/app/velstrand-mcp  # built beside velstrand
driver=$build_dir/tests/bridge/velstrand-mcp-bench  # built with the tests
"$driver" --bridge "$bridge" --count "${COUNT:-10000}" --rounds "${ROUNDS:-3}"
