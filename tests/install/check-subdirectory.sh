#!/bin/sh
# Builds the consumer project with this source checkout added to its build
# (add_subdirectory), as a project that carries kivo along would, and runs it.
# Usage: check-subdirectory.sh SOURCE_DIR SCRATCH_DIR [TOOLCHAIN_FILE]
# (with a toolchain file, kivo and the consumer are built for its target)
set -eu
source=$(cd "$1" && pwd)
scratch=$2
toolchain=${3:-}
rm -rf "$scratch"
if [ -n "$toolchain" ]; then
    set -- -DCMAKE_TOOLCHAIN_FILE="$toolchain"
else
    set --
fi
cmake -S "$source/tests/install/consumer" -B "$scratch" -DKIVO_SOURCE_DIR="$source" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$scratch" -j "${KIVO_CHECK_JOBS:-2}" >/dev/null
readelf -d "$scratch/consumer" | grep -q 'NEEDED.*\[libkivo\.so'
"$scratch/consumer" >/dev/null
echo "ok: consumer builds kivo with add_subdirectory and links its shared library"
