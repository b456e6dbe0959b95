#!/bin/sh
# Builds and runs the consumer project against a kivo installed under PREFIX,
# four ways, and checks which library each program links:
#   find_package(kivo)                          the shared library
#   find_package(kivo), kivo_USE_STATIC_LIBS    the static library
#   pkg-config --libs kivo                      the shared library
#   pkg-config --static --libs kivo             the static library
# and a C++23 consumer, through find_package and pkg-config, which must stay
# C++23 (kivo asks for C++20 as a minimum and forces no -std).
# Usage: check-consumer.sh PREFIX SOURCE_DIR SCRATCH_DIR [TOOLCHAIN_FILE]
# With a CMake toolchain file (the one kivo was built with, cmake/linux-i686.cmake
# for 32-bit x86), the consumer is built for that target: find_package with the
# toolchain, pkg-config with the compiler and flags CMake takes from it. Every
# program must be of the library's ELF class (a 32-bit consumer finds the
# 32-bit kivo).
set -eu
prefix=$(cd "$1" && pwd)
source=$2
mkdir -p "$3"
scratch=$(cd "$3" && pwd)
toolchain=${4:-}
consumer=$source/tests/install/consumer
pcdir=$(dirname "$(find "$prefix" -name kivo.pc | head -n 1)")
libdir=$(dirname "$pcdir")
library_class=$(readelf -h "$libdir/libkivo.a" | sed -n 's/^ *Class: *//p' | head -n 1)

# consumer_cmake BUILD_DIR ARGS...: configures the consumer project for the target.
consumer_cmake() {
    dir=$1
    shift
    if [ -n "$toolchain" ]; then
        set -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" "$@"
    fi
    cmake -S "$consumer" -B "$dir" "$@" >/dev/null
}

# The compiler and flags of the target, for the pkg-config builds: the ones
# CMake took from the toolchain for the first consumer build.
cxx=c++
cxxflags=
target_compiler() {
    [ -n "$toolchain" ] || return 0
    compiler=$(echo "$scratch"/cmake-shared/CMakeFiles/*/CMakeCXXCompiler.cmake)
    cxx="$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$compiler")"
    cxx="$cxx $(sed -n 's/^set(CMAKE_CXX_COMPILER_ARG1 "\(.*\)")$/\1/p' "$compiler")"
    cxxflags=$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$scratch/cmake-shared/CMakeCache.txt")
}

# expect_link PROGRAM shared|static: runs PROGRAM and checks whether it needs libkivo.so.
expect_link() {
    class=$(readelf -h "$1" | sed -n 's/^ *Class: *//p')
    if [ "$class" != "$library_class" ]; then
        echo "error: $1 is $class, the library $library_class" >&2
        exit 1
    fi
    if readelf -d "$1" | grep -q 'NEEDED.*\[libkivo\.so'; then linked=shared; else linked=static; fi
    if [ "$linked" != "$2" ]; then
        echo "error: $1 links the $linked kivo, expected the $2 one" >&2
        exit 1
    fi
    LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$1" >/dev/null
    echo "ok: $(basename "$1") links the $2 library"
}

for kind in shared static; do
    [ $kind = static ] && choice=ON || choice=OFF
    consumer_cmake "$scratch/cmake-$kind" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -Dkivo_USE_STATIC_LIBS=$choice
    cmake --build "$scratch/cmake-$kind" >/dev/null
    [ $kind = shared ] && target_compiler
    cp "$scratch/cmake-$kind/consumer" "$scratch/find-package-$kind"
    expect_link "$scratch/find-package-$kind" $kind

    [ $kind = static ] && static=--static || static=
    # shellcheck disable=SC2046,SC2086
    $cxx $cxxflags -std="$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=cxxstd kivo)" \
        -o "$scratch/pkg-config-$kind" "$consumer/main.cpp" \
        $(PKG_CONFIG_PATH="$pcdir" pkg-config $static --cflags --libs kivo)
    expect_link "$scratch/pkg-config-$kind" $kind
done

# The C++23 consumer: __cplusplus of C++23 in g++ 12 and clang 14 is 202100 or later.
consumer_cmake "$scratch/cmake-cxx23" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCONSUMER_STANDARD=23 -DCONSUMER_STANDARD_VALUE=202100L
cmake --build "$scratch/cmake-cxx23" >/dev/null
expect_link "$scratch/cmake-cxx23/consumer" shared
# shellcheck disable=SC2046,SC2086
$cxx $cxxflags -std=c++23 -DKIVO_CONSUMER_STANDARD=202100L -o "$scratch/pkg-config-cxx23" \
    "$consumer/main.cpp" $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs kivo)
expect_link "$scratch/pkg-config-cxx23" shared
if PKG_CONFIG_PATH="$pcdir" pkg-config --cflags kivo | grep -q -- '-std='; then
    echo "error: pkg-config --cflags kivo forces a language standard" >&2
    exit 1
fi
echo "ok: a C++23 consumer stays C++23 with find_package and with pkg-config"
