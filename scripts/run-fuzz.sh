#!/bin/sh
# Runs each fuzz target of a build directory for SECONDS, replaying the
# committed corpus (fuzz/corpus/<name>/) first. New inputs go to BUILD/corpus/.
# Usage: scripts/run-fuzz.sh BUILD_DIR SECONDS
set -eu
build=${1:-build-fuzz}
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=${target##*/fuzz_}
    mkdir -p "$build/corpus/$name" "$here/fuzz/corpus/$name"
    echo "== fuzz $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/corpus/$name-" \
        "$build/corpus/$name" "$here/fuzz/corpus/$name" 2>"$build/fuzz-$name.log"; then
        status=1
        tail -n 60 "$build/fuzz-$name.log"
    else
        grep -E 'stat::number_of_executed_units|Done ' "$build/fuzz-$name.log" || true
    fi
done
exit $status
