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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "kivo developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A shlibs file and the ldconfig trigger for the shared library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkivo0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The shared library libkivo.so.${PROJECT_VERSION_MAJOR}.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkivo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Headers, the static library libkivo.a, and the CMake and pkg-config files.")
include(CPack)
