#!/bin/sh
# Runs every benchmark program of a build directory and prints its table.
# Usage: scripts/run-bench.sh BUILD_DIR [benchmark flags...]
set -eu
build=${1:-build-bench}
[ $# -gt 0 ] && shift
status=0
for program in "$build"/bench/bench_*; do
    [ -x "$program" ] || continue
    echo "== ${program##*/}"
    "$program" "$@" || status=1
done
exit $status
