#!/bin/sh
# Installs the build into a scratch prefix, then configures, builds and runs a
# separate consumer project against it, once with find_package and once with
# pkg-config. Usage: check-install.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -eu
build=$1
source=$2
scratch=$3
rm -rf "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source/tests/install/consumer" -B "$scratch/consumer" \
    -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/consumer" >/dev/null
"$scratch/consumer/consumer"
PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --static --cflags --libs kivo >/dev/null
# shellcheck disable=SC2046
c++ -o "$scratch/consumer-pc" "$source/tests/install/consumer/main.cpp" \
    $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --static --cflags --libs kivo)
# A shared kivo is found at run time from the scratch prefix.
LD_LIBRARY_PATH="$scratch/prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$scratch/consumer-pc"
