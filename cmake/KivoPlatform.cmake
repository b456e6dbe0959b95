# What differs between the Linux and the Windows build: the libraries kivo
# links and the window-system backends it compiles.
#
# Every source folder lists its files in its own sources.cmake (kivo_sources
# below); a backend is a folder of src/context/ (and of tests/context/), and
# KIVO_BACKENDS names the folders this platform compiles:
#   egl x11   Linux: EGL contexts on X11 or offscreen windows
#   wgl       Windows: WGL contexts on Win32 or offscreen windows
#   wayland   Linux, when found (cmake/KivoWayland.cmake): EGL on Wayland surfaces
# Files of one platform outside the backend folders carry its name (Posix*,
# X11*, Win32*) and are listed under if(WIN32) in their folder's sources.cmake.

# kivo_sources(VAR FILE...): appends the FILEs, named relative to the folder of
# the sources.cmake that calls it, to the list VAR.
function(kivo_sources var)
  set(files ${${var}})
  foreach(file IN LISTS ARGN)
    list(APPEND files ${CMAKE_CURRENT_LIST_DIR}/${file})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

if(WIN32)
  # opengl32 and glu32 export the OpenGL 1.1 and GLU functions; gdi32 and user32
  # hold the pixel format, device context and window calls; zlib (Debian:
  # libz-mingw-w64-dev) serves the same PNG codec as on Linux; windowscodecs
  # and ole32 are the system's JPEG codec (WIC) and the COM it runs on.
  find_package(ZLIB REQUIRED)
  set(KIVO_PUBLIC_LIBRARIES opengl32 glu32)
  set(KIVO_PRIVATE_TARGETS gdi32 user32 windowscodecs ole32 ZLIB::ZLIB)
  # What the tests use beside the library: WGL and GDI themselves.
  set(KIVO_TEST_PLATFORM_LIBRARIES opengl32 gdi32 user32)
  set(KIVO_BACKENDS wgl)
else()
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
  if(NOT TARGET OpenGL::GLU)
    message(FATAL_ERROR "GLU was not found (Debian: libglu1-mesa-dev)")
  endif()
  find_package(X11 REQUIRED)
  kivo_import_private_dependencies(KIVO_PRIVATE_TARGETS)
  set(KIVO_PUBLIC_LIBRARIES OpenGL::OpenGL OpenGL::GLU)
  # What the tests use beside the library: EGL and Xlib themselves.
  set(KIVO_TEST_PLATFORM_LIBRARIES OpenGL::EGL X11::X11)
  set(KIVO_BACKENDS egl x11)
endif()

# Fails the configuration when a .cpp file of a folder with a sources.cmake is
# not named in it (for one platform or the other): a file left out of the
# lists would otherwise go unbuilt, and its tests unrun, without a word.
function(kivo_check_source_lists)
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/*.cpp)
    foreach(file IN LISTS files)
      get_filename_component(dir ${file} DIRECTORY)
      get_filename_component(name ${file} NAME)
      if(EXISTS ${dir}/sources.cmake)
        file(STRINGS ${dir}/sources.cmake lines REGEX "(^|[ (])${name}([ )]|$)")
        if(NOT lines)
          message(FATAL_ERROR "${file} is not listed in ${dir}/sources.cmake")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
