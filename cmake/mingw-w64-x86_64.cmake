# Cross-building for 64-bit Windows with Debian's MinGW-w64 compilers
# (cmake/mingw-w64.cmake). Programs link their C and C++ runtimes statically,
# so a built .exe needs no MinGW DLL beside it (under Wine or on a real
# Windows machine).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KIVO_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run through Wine (scripts/run-windows-tests.sh prepares it).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
