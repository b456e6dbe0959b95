#!/bin/sh
# Static checks on the library's own code: clang-tidy (checks in .clang-tidy)
# over the files of src/ that the build compiles, with its compile commands, one
# process per file in parallel (and over the Windows backend's files when a
# Windows build is there), and cppcheck over src/ and include/.
# Usage: scripts/lint.sh BUILD_DIR [JOBS]
set -eu
build=${1:-build}
jobs=${2:-$(nproc)}
status=0
failed=$(mktemp)
linux=""
windows_db=""
trap 'rm -f "$failed" $linux; rm -rf $windows_db' EXIT

# The files of src/ that a build compiles, from its compile commands.
sources_of() {
    sed -n "s|^ *\"file\": \"\\($(pwd)/src/[^\"]*\\.cpp\\)\",*\$|\\1|p" "$1/compile_commands.json" |
        sort -u
}

# clang-tidy over the files named on standard input with the compile commands of
# build $1, one process per file in parallel; further arguments go to clang-tidy.
# Each file's diagnostics come out together (clang-tidy prints them as it exits);
# the per-file "N warnings generated." counts of headers outside the filter are dropped.
tidy() {
    tidy_build=$1
    shift
    {
        xargs -P "$jobs" -n 1 clang-tidy -p "$tidy_build" --quiet --warnings-as-errors='*' "$@" 2>&1 ||
            echo 1 >"$failed"
    } | grep -Ev '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' || true
}

echo "== clang-tidy"
sources_of "$build" | tidy "$build"

# The Windows backend's files, when a Windows build (make test-windows) is there:
# as the MinGW-w64 target, with the cross compiler's C++ and Windows headers
# (not its own compiler headers, which are GCC's). GCC's MinGW-only flags, which
# clang does not know, are left out of a copy of its compile commands (their
# directories are absolute, so the copy may live anywhere).
windows=${KIVO_WINDOWS_BUILD:-build-windows}
mingw=x86_64-w64-mingw32-g++-posix
if [ -f "$windows/compile_commands.json" ] && command -v "$mingw" >/dev/null 2>&1; then
    echo "== clang-tidy (Windows sources, MinGW-w64 target)"
    set -- --extra-arg=--target=x86_64-w64-mingw32
    for dir in $(echo | "$mingw" -xc++ -E -v - 2>&1 |
        sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p' |
        grep -Ev '/lib/gcc/[^ ]*/include(-fixed)?$'); do
        set -- "$@" "--extra-arg=-isystem$dir"
    done
    linux=$(mktemp)
    sources_of "$build" >"$linux"
    windows_db=$(mktemp -d)
    sed 's/ -fno-keep-inline-dllexport//g' "$windows/compile_commands.json" >"$windows_db/compile_commands.json"
    sources_of "$windows" | comm -23 - "$linux" | tidy "$windows_db" "$@"
fi
if [ -s "$failed" ]; then
    status=1
fi
echo "== cppcheck"
if ! cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
    -j "$jobs" --enable=warning,performance,portability --suppress=missingIncludeSystem \
    -I include -I src src include; then
    status=1
fi
exit $status
