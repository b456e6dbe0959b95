# Debian packages with CPack (`make package`): libkivo0 holds the shared
# library and its SONAME link, libkivo-dev the headers, the static library,
# the development link and the CMake and pkg-config files. Configure with
# CMAKE_INSTALL_PREFIX=/usr so that the libraries go to Debian's multiarch
# directory (lib/x86_64-linux-gnu).
kivo_dependency_field(kivo_runtime_packages 1 ${KIVO_PUBLIC_DEPENDENCIES} ${KIVO_PRIVATE_DEPENDENCIES})
kivo_dependency_field(kivo_development_packages 2 ${KIVO_PUBLIC_DEPENDENCIES}
                      ${KIVO_PRIVATE_DEPENDENCIES})
# The C++ run time of g++ 12, which builds the library.
list(APPEND kivo_runtime_packages "libc6" "libgcc-s1" "libstdc++6 (>= 12)")
# The static library's users need the private libraries' development packages
# too, and pkg-config finds them for the CMake package.
list(PREPEND kivo_development_packages "libkivo0 (= ${PROJECT_VERSION})")
list(APPEND kivo_development_packages "pkg-config")
list(JOIN kivo_runtime_packages ", " CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS)
list(JOIN kivo_development_packages ", " CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS)

# ---- What every package carries under /usr/share/doc/<package>/ ----
# copyright: kivo's licence and the registry's licence for the generated code;
# changelog.gz: the Debian changelog, made from CHANGELOG.md.
set(KIVO_PACKAGE_MAINTAINER "kivo developers <kivo@example.org>"
    CACHE STRING "The Maintainer of the Debian packages (Name <address>)")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kivo_licence)
string(FIND "${kivo_licence}" "Boost Software License" kivo_bsl_begin)
string(FIND "${kivo_licence}" "-----" kivo_bsl_end)
math(EXPR kivo_bsl_length "${kivo_bsl_end} - ${kivo_bsl_begin}")
string(SUBSTRING "${kivo_licence}" ${kivo_bsl_begin} ${kivo_bsl_length} KIVO_BSL_TEXT)
string(STRIP "${KIVO_BSL_TEXT}" KIVO_BSL_TEXT)
string(REPLACE "\n\n" "\n.\n" KIVO_BSL_TEXT "${KIVO_BSL_TEXT}") # a paragraph break is " ."
string(REPLACE "\n" "\n " KIVO_BSL_TEXT " ${KIVO_BSL_TEXT}")
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/gl_registry.pin kivo_pin_revision REGEX "^revision *=")
string(REGEX REPLACE "^revision *= *" "" KIVO_REGISTRY_REVISION "${kivo_pin_revision}")
configure_file(cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/debian_changelog.py
          ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION} ${KIVO_PACKAGE_MAINTAINER}
          ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/scripts/debian_changelog.py
  COMMENT "Debian changelog from CHANGELOG.md" VERBATIM)
add_custom_target(kivo_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component_package runtime:libkivo0 development:libkivo-dev)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${KIVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A shlibs file and the ldconfig trigger for the shared library, which goes in
# stripped; its debugging information goes into libkivo0-dbgsym (a .ddeb,
# found by the library's build ID). CPack would also write ldconfig calls into
# postinst and postrm, which the trigger replaces: kivoDebianFinish.cmake takes
# them out of the built package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/kivoDebianFinish.cmake)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A 32-bit x86 build (cmake/linux-i686.cmake) makes i386 packages; CPack would
# otherwise take the machine's own architecture.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkivo0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The packages' long descriptions, wrapped as Debian wants them (lines under 80).
string(JOIN "\n" kivo_about
  "kivo is a C++20 library for programs that draw with OpenGL. kivo::GL binds"
  "a rendering context to a window the program already has (X11, or headless"
  "through EGL), presents frames and offers every OpenGL command and enumerant"
  "of the Khronos registry, with typed and checked forms of the everyday calls."
  "kivo::KIVO adds 4x4 matrices, vertex normals, a shader program builder,"
  "buffers and bitmap textures, with kivo::Bitmap for PNG files.")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "${kivo_about}\n\nThis package holds the shared library libkivo.so.${PROJECT_VERSION_MAJOR}.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkivo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "${kivo_about}\n\nThis package holds the headers, the static library libkivo.a, and the\nCMake and pkg-config files.")
include(CPack)
