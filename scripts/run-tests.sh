#!/bin/sh
# Runs every CTest test of a build directory inside a private Xvfb server, so
# the X11 tests get a real window whatever display (if any) the caller has.
# Usage: scripts/run-tests.sh BUILD_DIR [TEST_REGEX]
set -eu
build=${1:-build}
only=${2:-.}
jobs=$(nproc)
here=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp}"
# The Wayland tests start compositors of their own; the caller's session is not theirs.
unset WAYLAND_DISPLAY WAYLAND_SOCKET
# -noreset: the server stays up between clients (a reset refuses connections
# for a moment, and parallel tests connect at any time).
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" -R "$only"
