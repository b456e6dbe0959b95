#!/bin/sh
# Unpacks the Debian packages of a `make package` build into a scratch root
# (dpkg -x, nothing is installed on the machine), checks what each one holds,
# and builds and runs the consumer project against that root (find_package
# and pkg-config, shared and static).
# Usage: check-package.sh PACKAGE_DIR SOURCE_DIR SCRATCH_DIR
set -eu
packages=$1
source=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/root"
for name in libkivo0 libkivo-dev; do
    deb=$(find "$packages" -maxdepth 1 -name "${name}_*.deb" | head -n 1)
    if [ -z "$deb" ]; then
        echo "error: no ${name}_*.deb in $packages" >&2
        exit 1
    fi
    echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
    dpkg-deb -c "$deb" | awk '{ print $6 }' >"$scratch/$name.files"
    dpkg -x "$deb" "$scratch/root"
done

# expect FILES PATTERN: the package's file list holds a path matching PATTERN.
expect() {
    if ! grep -Eq "$2" "$scratch/$1.files"; then
        echo "error: $1 holds no file matching $2" >&2
        exit 1
    fi
}
libdir='^\./usr/lib/[a-z0-9_]+-linux-gnu[a-z0-9_]*'
expect libkivo0 "$libdir/libkivo\.so\.0$"
expect libkivo0 "$libdir/libkivo\.so\.[0-9]+\.[0-9]+\.[0-9]+$"
expect libkivo-dev "$libdir/libkivo\.so$"
expect libkivo-dev "$libdir/libkivo\.a$"
expect libkivo-dev "$libdir/pkgconfig/kivo\.pc$"
expect libkivo-dev "$libdir/cmake/kivo/kivoConfig\.cmake$"
expect libkivo-dev '^\./usr/include/kivo/GL\.hpp$'
for name in libkivo0 libkivo-dev; do
    expect $name "^\./usr/share/doc/$name/copyright$"
    expect $name "^\./usr/share/doc/$name/changelog\.gz$"
done
# The shared library goes in stripped; its debugging information is in the
# -dbgsym package under the library's build ID.
library=$(find "$scratch/root/usr/lib" -name 'libkivo.so.*.*.*' -type f | head -n 1)
if readelf -S "$library" | grep -q '\.debug_info'; then
    echo "error: $library in libkivo0 is not stripped" >&2
    exit 1
fi
ddeb=$(find "$packages" -maxdepth 1 -name "libkivo0-dbgsym_*.ddeb" | head -n 1)
build_id=$(readelf -n "$library" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
if [ -z "$ddeb" ] || ! dpkg-deb -c "$ddeb" | grep -q "usr/lib/debug/\.build-id/$(echo "$build_id" | cut -c1-2)/$(echo "$build_id" | cut -c3-)\.debug$"; then
    echo "error: no libkivo0-dbgsym package with the debug file of build ID $build_id" >&2
    exit 1
fi
if grep -Eq '\.(a|hpp|pc|cmake)$|libkivo\.so$' "$scratch/libkivo0.files"; then
    echo "error: libkivo0 holds development files" >&2
    exit 1
fi

# The consumer is built for the packages' target (the build's toolchain file, if any).
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$packages/CMakeCache.txt")
sh "$source/tests/install/check-consumer.sh" "$scratch/root/usr" "$source" "$scratch" "$toolchain"
