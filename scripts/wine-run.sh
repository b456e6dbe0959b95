#!/bin/sh
# Runs a Windows program of the build under Wine: the emulator CMake and CTest
# use for the cross-built tests. scripts/run-windows-tests.sh sets up the Wine
# prefix, display and server first; run alone, Wine makes what it needs.
set -eu
if command -v wine64 >/dev/null 2>&1; then
    exec wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
