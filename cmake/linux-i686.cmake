# Building for 32-bit x86 Linux on an x86-64 Debian machine, with the multilib
# compilers (g++ -m32) and the i386 packages of kivo's dependencies
# (scripts/install-deps.sh m32).
#
#   cmake -S . -B build-m32 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
#
# Floating point is SSE2 (-msse2 -mfpmath=sse), not the x87 unit, so results
# have the same bits as on x86-64; the library asks the same of its users (the
# CMake package and kivo.pc).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# -m32 is part of the compiler command (compiling and linking), so a build that
# sets its own CMAKE_CXX_FLAGS (the package preset) stays 32-bit.
set(CMAKE_C_COMPILER gcc -m32)
set(CMAKE_CXX_COMPILER g++ -m32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Libraries and pkg-config files of the i386 packages only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
