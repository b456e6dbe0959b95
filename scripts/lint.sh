#!/bin/sh
# Static checks on the library's own code: clang-tidy (checks in .clang-tidy)
# over the files of src/ that the build compiles, with its compile commands, one
# process per file in parallel, and cppcheck over src/ and include/.
# Usage: scripts/lint.sh BUILD_DIR [JOBS]
set -eu
build=${1:-build}
jobs=${2:-$(nproc)}
status=0
failed=$(mktemp)
trap 'rm -f "$failed"' EXIT
echo "== clang-tidy"
# Each file's diagnostics come out together (clang-tidy prints them as it exits);
# the per-file "N warnings generated." counts of headers outside the filter are dropped.
{
    # The sources this platform's build compiles (the other platform's backend
    # files need that platform's headers).
    sed -n "s|^ *\"file\": \"\\($(pwd)/src/[^\"]*\\.cpp\\)\",*\$|\\1|p" "$build/compile_commands.json" |
        sort -u |
        xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>&1 ||
        echo 1 >"$failed"
} | grep -Ev '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' || true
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
