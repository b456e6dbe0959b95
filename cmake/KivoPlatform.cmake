# What differs between the Linux and the Windows build: the libraries kivo
# links and the backend source files it compiles.
#
# Backend files are told apart by the start of their names, in src/ and tests/:
#   Egl*, X11*, egl_*, x11_*      the EGL backend and X11 windows (Linux only)
#   Wgl*, Win32*, wgl_*, win32_*  the WGL backend and Win32 windows (Windows only)
#   BitmapPng*                    PNG through libpng (Linux only)
#   BitmapWic*                    PNG through the Windows Imaging Component (Windows only)
# Older tests that look at EGL itself are named in the second alternative.
set(KIVO_LINUX_ONLY_PATTERN
    "/(Egl|X11|egl_|x11_|BitmapPng)[^/]*$|/(ContextProbes|ChildProcess|config_choice_test|demo_window_test|device_context_test|entry_point_availability_test|headless_test)\\.")
set(KIVO_WINDOWS_ONLY_PATTERN "/(Wgl|Win32|wgl_|win32_|BitmapWic)[^/]*$")

if(WIN32)
  # opengl32 and glu32 export the OpenGL 1.1 and GLU functions; gdi32 and user32
  # hold the pixel format, device context and window calls; windowscodecs and
  # ole32 the PNG codec.
  set(KIVO_PUBLIC_LIBRARIES opengl32 glu32)
  set(KIVO_PRIVATE_LIBRARIES gdi32 user32 windowscodecs ole32 uuid)
  set(KIVO_OTHER_PLATFORM_PATTERN ${KIVO_LINUX_ONLY_PATTERN})
else()
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
  if(NOT TARGET OpenGL::GLU)
    message(FATAL_ERROR "GLU was not found (Debian: libglu1-mesa-dev)")
  endif()
  find_package(X11 REQUIRED)
  find_package(PNG REQUIRED)
  set(KIVO_PUBLIC_LIBRARIES OpenGL::OpenGL OpenGL::GLU)
  set(KIVO_PRIVATE_LIBRARIES OpenGL::EGL X11::X11 PNG::PNG)
  set(KIVO_OTHER_PLATFORM_PATTERN ${KIVO_WINDOWS_ONLY_PATTERN})
endif()

# Drops from the list `var` the files that belong to the other platform.
function(kivo_platform_sources var)
  set(files ${${var}})
  list(FILTER files EXCLUDE REGEX "${KIVO_OTHER_PLATFORM_PATTERN}")
  set(${var} ${files} PARENT_SCOPE)
endfunction()
