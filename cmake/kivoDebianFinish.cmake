# Run by CPack after it has built the packages (CPACK_POST_BUILD_SCRIPTS):
# - takes out of each .deb the postinst and postrm that only call ldconfig,
#   which CPack writes for a shared library while the package's ldconfig
#   trigger already does that work;
# - strips the static library's debugging information and the libraries'
#   .comment sections, as Debian's own tools do;
# - gives the -dbgsym package the library package's documentation (copyright,
#   changelog) and a correct md5sums (CPack lists the debug file there by its
#   build-tree path);
# and builds each changed package again from its files.
find_program(kivo_dpkg_deb dpkg-deb REQUIRED)
find_program(kivo_strip strip REQUIRED)
find_program(kivo_objcopy objcopy REQUIRED)

# kivo_write_md5sums(ROOT): DEBIAN/md5sums of every file under ROOT (not links).
function(kivo_write_md5sums root)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(text "")
  foreach(path IN LISTS files)
    if(IS_SYMLINK "${root}/${path}")
      continue()
    endif()
    file(MD5 "${root}/${path}" sum)
    string(APPEND text "${sum}  ${path}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${text}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(root "${package}.contents")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND ${kivo_dpkg_deb} --raw-extract "${package}" "${root}"
                  COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  foreach(script postinst postrm)
    if(EXISTS "${root}/DEBIAN/${script}")
      file(STRINGS "${root}/DEBIAN/${script}" lines)
      list(FILTER lines EXCLUDE REGEX
           "^(#!.*|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|\tldconfig|fi|)$")
      if(NOT lines)
        file(REMOVE "${root}/DEBIAN/${script}")
        set(changed TRUE)
      endif()
    endif()
  endforeach()
  # Libraries as Debian's own tools leave them: the static archive without
  # debugging information, no compiler .comment sections.
  file(GLOB_RECURSE libraries LIST_DIRECTORIES false "${root}/usr/lib/*.a" "${root}/usr/lib/*.so.*")
  foreach(library IN LISTS libraries)
    if(IS_SYMLINK "${library}")
      continue()
    endif()
    if(library MATCHES "\\.a$")
      execute_process(COMMAND ${kivo_strip} --strip-debug --remove-section=.comment
                              --enable-deterministic-archives "${library}" COMMAND_ERROR_IS_FATAL ANY)
    else()
      execute_process(COMMAND ${kivo_objcopy} --remove-section=.comment "${library}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(changed TRUE)
  endforeach()
  if(package MATCHES "\\.ddeb$")
    execute_process(COMMAND ${kivo_dpkg_deb} --field "${package}" Package
                    OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    # As debhelper does: the documentation is the library package's, which
    # the debug package depends on at the same version.
    string(REGEX REPLACE "-dbgsym$" "" library "${name}")
    file(MAKE_DIRECTORY "${root}/usr/share/doc")
    file(CREATE_LINK "${library}" "${root}/usr/share/doc/${name}" SYMBOLIC)
    set(changed TRUE)
  endif()
  if(changed)
    kivo_write_md5sums("${root}")
    execute_process(COMMAND ${kivo_dpkg_deb} --root-owner-group -Zxz --build "${root}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
