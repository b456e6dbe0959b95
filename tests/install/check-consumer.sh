#!/bin/sh
# Builds and runs the consumer project against a kivo installed under PREFIX,
# four ways, and checks which library each program links:
#   find_package(kivo)                          the shared library
#   find_package(kivo), kivo_USE_STATIC_LIBS    the static library
#   pkg-config --libs kivo                      the shared library
#   pkg-config --static --libs kivo             the static library
# and a C++23 consumer, through find_package and pkg-config, which must stay
# C++23 (kivo asks for C++20 as a minimum and forces no -std).
# Usage: check-consumer.sh PREFIX SOURCE_DIR SCRATCH_DIR
set -eu
prefix=$(cd "$1" && pwd)
source=$2
mkdir -p "$3"
scratch=$(cd "$3" && pwd)
consumer=$source/tests/install/consumer
pcdir=$(dirname "$(find "$prefix" -name kivo.pc | head -n 1)")
libdir=$(dirname "$pcdir")

# expect_link PROGRAM shared|static: runs PROGRAM and checks whether it needs libkivo.so.
expect_link() {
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
    cmake -S "$consumer" -B "$scratch/cmake-$kind" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -Dkivo_USE_STATIC_LIBS=$choice >/dev/null
    cmake --build "$scratch/cmake-$kind" >/dev/null
    cp "$scratch/cmake-$kind/consumer" "$scratch/find-package-$kind"
    expect_link "$scratch/find-package-$kind" $kind

    [ $kind = static ] && static=--static || static=
    # shellcheck disable=SC2046,SC2086
    c++ -std="$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=cxxstd kivo)" \
        -o "$scratch/pkg-config-$kind" "$consumer/main.cpp" \
        $(PKG_CONFIG_PATH="$pcdir" pkg-config $static --cflags --libs kivo)
    expect_link "$scratch/pkg-config-$kind" $kind
done

# The C++23 consumer: __cplusplus of C++23 in g++ 12 and clang 14 is 202100 or later.
cmake -S "$consumer" -B "$scratch/cmake-cxx23" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCONSUMER_STANDARD=23 -DCONSUMER_STANDARD_VALUE=202100L >/dev/null
cmake --build "$scratch/cmake-cxx23" >/dev/null
expect_link "$scratch/cmake-cxx23/consumer" shared
# shellcheck disable=SC2046
c++ -std=c++23 -DKIVO_CONSUMER_STANDARD=202100L -o "$scratch/pkg-config-cxx23" \
    "$consumer/main.cpp" $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs kivo)
expect_link "$scratch/pkg-config-cxx23" shared
if PKG_CONFIG_PATH="$pcdir" pkg-config --cflags kivo | grep -q -- '-std='; then
    echo "error: pkg-config --cflags kivo forces a language standard" >&2
    exit 1
fi
echo "ok: a C++23 consumer stays C++23 with find_package and with pkg-config"
