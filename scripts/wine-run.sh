#!/bin/sh
# Runs a Windows program of the build under Wine: the emulator CMake and CTest
# use for the cross-built tests. scripts/run-windows-tests.sh sets up the Wine
# prefix, display and server first; run alone, Wine makes what it needs.
# Usage: scripts/wine-run.sh [--32] PROGRAM ARGS...   (--32: a 32-bit program)
set -eu
if [ "${1:-}" = "--32" ]; then
    shift
    exec /usr/lib/wine/wine "$@"
fi
if command -v wine64 >/dev/null 2>&1; then
    exec wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
