# Wayland surfaces on a private weston (tests/support/wayland), when the build
# has the backend and the xdg-shell code for the tests' toplevels. A GTK4
# window's surface is a program of its own (tests/CMakeLists.txt links it), so
# that only it loads the toolkit.
if(KIVO_WAYLAND_TESTS)
  kivo_sources(KIVO_TEST_SOURCES
    wayland_display_test.cpp
    wayland_window_test.cpp)
  pkg_check_modules(kivo_test_gtk4 QUIET IMPORTED_TARGET gtk4)
  # KIVO_TEST_TOOLKITS (tests/CMakeLists.txt) OFF leaves it out, as the other toolkits.
  if(kivo_test_gtk4_FOUND AND NOT (DEFINED KIVO_TEST_TOOLKITS AND NOT KIVO_TEST_TOOLKITS))
    set(kivo_gtk4_sources)
    kivo_sources(kivo_gtk4_sources gtk4_window_test.cpp)
    add_executable(kivo_tests_wayland_gtk4 ${kivo_gtk4_sources})
    target_link_libraries(kivo_tests_wayland_gtk4 PRIVATE PkgConfig::kivo_test_gtk4)
  else()
    message(STATUS "kivo: no GTK4 window among the Wayland tests (Debian: libgtk-4-dev)")
  endif()
endif()
