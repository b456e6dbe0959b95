# Cross-building for 32-bit Windows with Debian's MinGW-w64 compilers
# (cmake/mingw-w64.cmake). Programs link their C and C++ runtimes statically,
# as in cmake/mingw-w64-x86_64.cmake.
#
#   cmake -S . -B build-windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# Floating point is SSE2 (-msse2 -mfpmath=sse): with the x87 unit the matrix
# results would be rounded differently from every other target. The library
# adds the same flags to what it asks of its users (the CMake package and
# kivo.pc), as its public headers compute inline.
#
# --disable-stdcall-fixup: opengl32 and glu32 export __stdcall names
# (_glClear@4); the linker would otherwise bind a declaration that lacks the
# convention to the decorated name with a warning, and the call would then
# corrupt the stack. Without the fixup such a declaration fails to link.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KIVO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--disable-stdcall-fixup")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--disable-stdcall-fixup")

# Test programs run through 32-bit Wine (scripts/run-windows-tests.sh prepares it).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;--32)
