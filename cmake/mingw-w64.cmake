# What the MinGW-w64 toolchain files (mingw-w64-x86_64.cmake, mingw-w64-i686.cmake)
# share: Debian's "-posix" compilers for KIVO_MINGW_TRIPLET (their libstdc++
# has std::thread and std::mutex; the "-win32" ones do not), and libraries,
# headers and packages found under that triplet's root only. The including
# file sets CMAKE_SYSTEM_PROCESSOR and KIVO_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KIVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KIVO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KIVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
