#!/bin/sh
# Runs every CTest test of a cross-built Windows build directory under Wine.
# Usage: scripts/run-windows-tests.sh BUILD_DIR [win64|win32]
#   win64 (the default) runs 64-bit programs under wine64, win32 runs 32-bit
#   ones under the 32-bit loader (Debian: wine32:i386) in a 32-bit prefix.
#
# What it sets up, once for the whole run:
#   - a private Xvfb server (Wine's windows and its OpenGL need an X display);
#   - a Wine prefix inside the build directory (made on the first run, ~7 s);
#   - a persistent wine server (`wineserver -p`), so each test process does not
#     start one and wait for it to linger out (2.6 s per test otherwise);
#   - Wine's background services, booted once with their output on /dev/null:
#     started from a test, they would inherit CTest's output pipes and keep
#     CTest waiting after the test has ended;
#   - no debugger: a program that crashes ends at once with a failure, where
#     Wine would start winedbg on it and the test would hang until its timeout.
set -eu
build=${1:-build-windows}
build=$(cd "$build" && pwd)
arch=${2:-win64}
jobs=${JOBS:-$(nproc)}

case "$arch" in
win64)
    loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
    package=wine64
    ;;
win32)
    loader=/usr/lib/wine/wine
    package=wine32:i386
    ;;
*) echo "run-windows-tests.sh: unknown architecture '$arch' (win64 or win32)" >&2; exit 2 ;;
esac
# wineserver64 serves 32-bit prefixes too; a machine with only 32-bit Wine has wineserver32.
server=$(command -v wineserver || command -v wineserver64 || echo /usr/lib/wine/wineserver64)
if [ ! -x "$server" ] && [ "$arch" = win32 ]; then
    server=/usr/lib/wine/wineserver32
fi
[ -x "$loader" ] || { echo "run-windows-tests.sh: no Wine loader (Debian: $package)" >&2; exit 1; }

export WINEPREFIX="$build/wine-prefix"
export WINEARCH="$arch"
export WINESERVER="$server"
export WINEDEBUG=-all
# No Mono or Gecko install prompts: the tests need neither. No winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
unset WAYLAND_DISPLAY

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    "$server" -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$displayfile"
}
trap cleanup EXIT INT TERM
for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
done
[ -s "$displayfile" ] || { echo "run-windows-tests.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$displayfile")"

mkdir -p "$WINEPREFIX"
"$server" -p
"$loader" wineboot --init </dev/null >/dev/null 2>&1

# Under load a Wine process has been seen failing to start at all (no output,
# 0.01 s): such a test runs once more. A test that really fails fails twice.
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" --repeat until-pass:2
