# What differs between the Linux and the Windows build: the libraries kivo
# links and the backend source files it compiles.
#
# Backend files are told apart by the start of their names, in src/ and tests/:
#   Egl*, X11*, egl_*, x11_*      the EGL backend and X11 windows (Linux only)
#   Wgl*, Win32*, wgl_*, win32_*  the WGL backend and Win32 windows (Windows only)
# Older files that use EGL, Xlib or POSIX calls are named in the second alternative.
set(KIVO_LINUX_ONLY_PATTERN
    "/(Egl|X11|egl_|x11_)[^/]*$|/(BitmapFiles|ContextProbes|ChildProcess|JpegTurbo|jpeg_test|jpeg_corpus_test|png_file_test|save_file_test)\\.")
set(KIVO_WINDOWS_ONLY_PATTERN "/(Wgl|Win32|wgl_|win32_)[^/]*$")

if(WIN32)
  # opengl32 and glu32 export the OpenGL 1.1 and GLU functions; gdi32 and user32
  # hold the pixel format, device context and window calls; zlib (Debian:
  # libz-mingw-w64-dev) serves the same PNG codec as on Linux.
  find_package(ZLIB REQUIRED)
  set(KIVO_PUBLIC_LIBRARIES opengl32 glu32)
  set(KIVO_PRIVATE_TARGETS gdi32 user32 ZLIB::ZLIB)
  # What the tests use beside the library: WGL and GDI themselves.
  set(KIVO_TEST_PLATFORM_LIBRARIES opengl32 gdi32 user32)
  set(KIVO_OTHER_PLATFORM_PATTERN ${KIVO_LINUX_ONLY_PATTERN})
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
  set(KIVO_OTHER_PLATFORM_PATTERN ${KIVO_WINDOWS_ONLY_PATTERN})
endif()

# Drops from the list `var` the files that belong to the other platform.
function(kivo_platform_sources var)
  set(files ${${var}})
  list(FILTER files EXCLUDE REGEX "${KIVO_OTHER_PLATFORM_PATTERN}")
  set(${var} ${files} PARENT_SCOPE)
endfunction()
