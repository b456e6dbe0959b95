#!/bin/sh
# Runs every benchmark program of a build directory (BUILD/bench/bench_*), each
# printing its own table; extra arguments go to every program. The matrix
# programs run through scripts/bench-matrix.py, which writes their tables into
# docs/benchmarks.md.
# Usage: scripts/run-bench.sh BUILD_DIR [benchmark flags...]
set -eu
build=${1:-build-bench}
[ $# -gt 0 ] && shift
status=0
found=0
for program in "$build"/bench/bench_*; do
    [ -x "$program" ] || continue
    case "${program##*/}" in bench_matrix*) continue ;; esac
    found=1
    echo "== ${program##*/}"
    case "${program##*/}" in
    # bench_texture writes its tables of image kinds into the benchmark page.
    bench_texture) "$program" "--page=$(dirname "$0")/../docs/benchmarks.md" "$@" || status=1 ;;
    # bench_frames writes its frame tables there too.
    bench_frames) "$program" "--page=$(dirname "$0")/../docs/benchmarks.md" "$@" || status=1 ;;
    *) "$program" "$@" || status=1 ;;
    esac
done
if [ -x "$build/bench/bench_matrix" ]; then
    found=1
    echo "== bench_matrix, bench_matrix_native"
    python3 "$(dirname "$0")/bench-matrix.py" "$build" --page "$(dirname "$0")/../docs/benchmarks.md" ||
        status=1
fi
if [ "$found" -eq 0 ]; then
    echo "run-bench.sh: no benchmark programs in $build/bench" >&2
    exit 1
fi
exit $status
