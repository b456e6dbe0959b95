# The Wayland backend (src/context/wayland/): built on Linux when pkg-config
# finds wayland-client and wayland-egl (Debian: libwayland-dev), unless
# KIVO_WAYLAND is OFF. Sets KIVO_HAS_WAYLAND, adds the folder to KIVO_BACKENDS
# and the two libraries to the private dependencies (so the pkg-config file,
# the CMake package and the Debian packages name them). For the tests and the
# demo it builds the xdg-shell client code with wayland-scanner from Debian's
# wayland-protocols into the target kivo_xdg_shell, and sets KIVO_WAYLAND_TESTS.
option(KIVO_WAYLAND "Build the Wayland backend when wayland-client and wayland-egl are found" ON)
set(KIVO_HAS_WAYLAND OFF)
set(KIVO_WAYLAND_TESTS OFF)
if(WIN32 OR NOT KIVO_WAYLAND)
  return()
endif()

find_package(PkgConfig REQUIRED QUIET)
pkg_check_modules(kivo_wayland QUIET wayland-client wayland-egl)
if(NOT kivo_wayland_FOUND)
  message(STATUS "kivo: no Wayland backend (wayland-client and wayland-egl not found; "
                 "Debian: libwayland-dev)")
  return()
endif()
set(KIVO_HAS_WAYLAND ON)
list(APPEND KIVO_BACKENDS wayland)
message(STATUS "kivo: Wayland backend")
list(APPEND KIVO_PRIVATE_DEPENDENCIES ${KIVO_WAYLAND_DEPENDENCIES})
kivo_import_private_dependencies(KIVO_PRIVATE_TARGETS)
# What the installed CMake package adds to the dependency list of kivoDependencies.cmake.
set(kivo_built_with "# The optional dependencies this build of kivo uses.\n")
foreach(entry ${KIVO_WAYLAND_DEPENDENCIES})
  string(APPEND kivo_built_with "list(APPEND KIVO_PRIVATE_DEPENDENCIES \"${entry}\")\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/kivoBuiltWith.cmake ${kivo_built_with})
unset(kivo_built_with)

# The xdg-shell client code: only the tests and the demo make toplevel windows.
pkg_get_variable(kivo_wayland_scanner wayland-scanner wayland_scanner)
pkg_get_variable(kivo_wayland_protocols wayland-protocols pkgdatadir)
set(kivo_xdg_shell_xml ${kivo_wayland_protocols}/stable/xdg-shell/xdg-shell.xml)
if(NOT kivo_wayland_scanner OR NOT EXISTS ${kivo_xdg_shell_xml})
  message(STATUS "kivo: no xdg-shell code for the Wayland tests (Debian: libwayland-bin, "
                 "wayland-protocols)")
  return()
endif()
enable_language(C)
set(kivo_xdg_shell_dir ${PROJECT_BINARY_DIR}/generated/wayland)
add_custom_command(
  OUTPUT ${kivo_xdg_shell_dir}/xdg-shell-client-protocol.h ${kivo_xdg_shell_dir}/xdg-shell-protocol.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kivo_xdg_shell_dir}
  COMMAND ${kivo_wayland_scanner} client-header ${kivo_xdg_shell_xml}
          ${kivo_xdg_shell_dir}/xdg-shell-client-protocol.h
  COMMAND ${kivo_wayland_scanner} private-code ${kivo_xdg_shell_xml}
          ${kivo_xdg_shell_dir}/xdg-shell-protocol.c
  DEPENDS ${kivo_xdg_shell_xml}
  COMMENT "Generating the xdg-shell client code from ${kivo_xdg_shell_xml}")
add_library(kivo_xdg_shell STATIC ${kivo_xdg_shell_dir}/xdg-shell-protocol.c
                                  ${kivo_xdg_shell_dir}/xdg-shell-client-protocol.h)
target_include_directories(kivo_xdg_shell PUBLIC ${kivo_xdg_shell_dir})
target_link_libraries(kivo_xdg_shell PUBLIC PkgConfig::kivo_wayland-client)
set_target_properties(kivo_xdg_shell PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(KIVO_WAYLAND_TESTS ON)
