#!/bin/sh
# Installs the build into a scratch prefix and checks a separate project
# against it (find_package and pkg-config, shared and static).
# Usage: check-install.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -eu
build=$1
source=$2
scratch=$3
rm -rf "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# The consumer is built for the build's own target (its toolchain file, if any).
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
sh "$source/tests/install/check-consumer.sh" "$scratch/prefix" "$source" "$scratch" "$toolchain"
