#!/bin/sh
# Builds and runs the consumer project against a kivo installed under PREFIX,
# four ways, and checks which library each program links:
#   find_package(kivo)                          the shared library
#   find_package(kivo), kivo_USE_STATIC_LIBS    the static library
#   pkg-config --libs kivo                      the shared library
#   pkg-config --static --libs kivo             the static library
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
    c++ -o "$scratch/pkg-config-$kind" "$consumer/main.cpp" \
        $(PKG_CONFIG_PATH="$pcdir" pkg-config $static --cflags --libs kivo)
    expect_link "$scratch/pkg-config-$kind" $kind
done
