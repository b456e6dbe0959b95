#!/bin/sh
# Installs the Debian packages that a build step needs and that are missing.
# Usage: scripts/install-deps.sh GROUP...
#   (groups: build, test, sanitize, bench, lint, docs, corpus, package, windows, windows32, m32)
# Packages named PKG:i386 are 32-bit x86 ones: the i386 architecture is added
# to dpkg first when it is not there yet.
# As root it runs apt-get directly, otherwise through sudo; when neither is
# possible it names the missing packages and fails. Installs run one at a time
# (CI runs several make targets at once, and apt-get update does not wait for
# another one's lock).
set -eu

# The Debian development package of each library kivo uses (third field of
# each entry in cmake/kivoDependencies.cmake).
library_packages() {
    sed -n 's/^ *"[^|"]*|[^|"]*|\([^|"]*\)".*/\1/p' "$(dirname "$0")/../cmake/kivoDependencies.cmake" | tr '\n' ' '
}

packages_for() {
    case "$1" in
    # The libraries' development packages come from the dependency list.
    build) echo "cmake make g++ pkg-config libgl-dev libgl1-mesa-dri libegl-mesa0 khronos-api python3 $(library_packages)" ;;
    # The Wayland suite: a private weston (headless, with weston-screenshooter),
    # wayland-scanner and xdg-shell for its toplevels, and GTK4 for a toolkit's surface.
    test) echo "libgtest-dev googletest xvfb xauth doxygen weston libwayland-bin wayland-protocols libgtk-4-dev python3-pil libjpeg-turbo-progs" ;;
    # The toolkits whose X11 windows the tests draw into (test-only: the library links none).
    toolkits) echo "libsdl2-dev libgtk-3-dev qtbase5-dev qt6-base-dev qt6-base-private-dev qt6-wayland libglfw3-dev" ;;
    sanitize) echo "clang libclang-rt-14-dev" ;;
    bench) echo "libbenchmark-dev libglm-dev libeigen3-dev libcglm-dev libglfw3-dev libpng-dev libspng-dev libstb-dev python3" ;;
    corpus) echo "python3 python3-pil" ;;
    lint) echo "clang-tidy cppcheck clang-format" ;;
    docs) echo "doxygen" ;;
    # The Debian packages: CPack's tools (dpkg-deb, strip, objcopy) and lintian to check them.
    package) echo "dpkg-dev binutils file lintian" ;;
    # The Windows build under Wine: the MinGW-w64 compilers (posix threads), the
    # OpenGL registry and Python for the generated files, zlib for the PNG codec,
    # GoogleTest's sources, Pillow and jpegtran for the JPEG corpus (written on
    # the build machine), Wine and the X libraries its display driver loads
    # (libGL for WGL, on Mesa), and Xvfb for the display.
    windows) echo "cmake make khronos-api python3 python3-pil libjpeg-turbo-progs g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 libgl1 libgl1-mesa-dri libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1 xvfb xauth" ;;
    # The 32-bit Windows build under 32-bit Wine: the i686 compilers, the 32-bit
    # Wine loader and the 32-bit X and GL libraries its display driver loads
    # (and the JPEG corpus's tools, as for 64-bit Windows).
    windows32) echo "cmake make khronos-api python3 python3-pil libjpeg-turbo-progs g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix libz-mingw-w64-dev googletest wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxfixes3:i386 libxcomposite1:i386 libxinerama1:i386 libxxf86vm1:i386 xvfb xauth" ;;
    # The 32-bit Linux build (-m32): the multilib compilers, the i386 development
    # packages of every library kivo uses, and Mesa's i386 drivers to run on.
    m32) echo "cmake make g++ g++-multilib gcc-multilib pkg-config khronos-api python3 googletest libgl-dev:i386 libgl1-mesa-dri:i386 libegl-mesa0:i386 $(library_packages | sed 's/\([^ ]\+\)/\1:i386/g') xvfb xauth" ;;
    *) echo "install-deps.sh: unknown group '$1'" >&2; exit 2 ;;
    esac
}

wanted=""
for group in "$@"; do
    wanted="$wanted $(packages_for "$group")"
done

# Sets `missing` to the wanted packages that are not installed.
find_missing() {
    missing=""
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            case " $missing " in *" $pkg "*) ;; *) missing="$missing $pkg" ;; esac
        fi
    done
}

find_missing
[ -z "$missing" ] && exit 0

echo "Installing missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    run="sudo"
else
    echo "error: these Debian packages are needed but missing:$missing" >&2
    echo "       install them with: sudo apt-get install$missing" >&2
    exit 1
fi

# One install at a time: the lock is held until this script exits, and what
# another install brought in meanwhile is not asked for again.
exec 9>"${TMPDIR:-/tmp}/kivo-install-deps.lock"
flock 9
find_missing
[ -z "$missing" ] && exit 0

export DEBIAN_FRONTEND=noninteractive
case "$missing" in
*:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Adding the i386 architecture to dpkg"
        $run dpkg --add-architecture i386
    fi
    ;;
esac
# A fresh machine has no package lists yet; refresh them once before installing.
# Another install that holds the package lock (a second make target) is waited for.
$run apt-get -o DPkg::Lock::Timeout=600 update -qq
# shellcheck disable=SC2086
$run apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
