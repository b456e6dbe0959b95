#!/bin/sh
# Static checks on the library's own code: clang-tidy (checks in .clang-tidy)
# over src/ with the build's compile commands, and cppcheck over src/ and include/.
# Usage: scripts/lint.sh BUILD_DIR
set -eu
build=${1:-build}
status=0
files=$(find src -name '*.cpp' | sort)
echo "== clang-tidy"
# shellcheck disable=SC2086
if ! clang-tidy -p "$build" --quiet --warnings-as-errors='*' $files; then
    status=1
fi
echo "== cppcheck"
if ! cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
    --enable=warning,performance,portability --suppress=missingIncludeSystem \
    -I include -I src src include; then
    status=1
fi
exit $status
