# The libraries kivo depends on, each named once as
#   pkg-config module | Debian run-time package | Debian development package.
# The build, the pkg-config file, the CMake package and the Debian packages all
# take their names from here.

# Called by name from the public headers (the OpenGL 1.1 functions and GLU):
# every program that uses kivo links them.
set(KIVO_PUBLIC_DEPENDENCIES
    "opengl|libopengl0|libopengl-dev"
    "glu|libglu1-mesa|libglu1-mesa-dev")

# Used only inside the library: a program links them itself only with the
# static library.
set(KIVO_PRIVATE_DEPENDENCIES
    "egl|libegl1|libegl-dev"
    "x11|libx11-6|libx11-dev"
    "xcb|libxcb1|libxcb1-dev"
    "x11-xcb|libx11-xcb1|libx11-xcb-dev"
    "zlib|zlib1g|zlib1g-dev"
    "libturbojpeg|libturbojpeg0|libturbojpeg0-dev"
    "libdeflate|libdeflate0|libdeflate-dev")

# Used inside the library when the build finds them (cmake/KivoWayland.cmake):
# the Wayland backend. A build with them lists them with the private ones.
set(KIVO_WAYLAND_DEPENDENCIES
    "wayland-client|libwayland-client0|libwayland-dev"
    "wayland-egl|libwayland-egl1|libwayland-dev")

# kivo_dependency_field(OUT INDEX ENTRY...): field INDEX (0 module, 1 run-time
# package, 2 development package) of each entry, as a list.
function(kivo_dependency_field out index)
  set(fields)
  foreach(entry ${ARGN})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry ${index} field)
    list(APPEND fields ${field})
  endforeach()
  set(${out} ${fields} PARENT_SCOPE)
endfunction()

# kivo_import_private_dependencies(OUT): finds the private dependencies through
# pkg-config and sets OUT to their imported targets.
function(kivo_import_private_dependencies out)
  find_package(PkgConfig REQUIRED QUIET)
  kivo_dependency_field(modules 0 ${KIVO_PRIVATE_DEPENDENCIES})
  set(targets)
  foreach(module ${modules})
    if(NOT TARGET PkgConfig::kivo_${module})
      pkg_check_modules(kivo_${module} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${module})
    endif()
    list(APPEND targets PkgConfig::kivo_${module})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
