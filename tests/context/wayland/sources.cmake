# Wayland surfaces on a private weston (tests/support/wayland), when the build
# has the backend and the xdg-shell code for the tests' toplevels. A GTK4
# window's surface and a Qt6 window's are programs of their own
# (tests/CMakeLists.txt links them), so that only they load their toolkit.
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
  # A Qt6 QWindow's surface, through the QPA native interface (Qt's private
  # headers: Debian's qt6-base-private-dev; the wayland platform: qt6-wayland).
  find_package(Qt6 QUIET COMPONENTS Gui)
  set(kivo_qt6_qpa_dirs)
  if(TARGET Qt6::GuiPrivate)
    get_target_property(kivo_qt6_qpa_dirs Qt6::GuiPrivate INTERFACE_INCLUDE_DIRECTORIES)
  endif()
  find_path(KIVO_QT6_QPA_INCLUDE qpa/qplatformnativeinterface.h PATHS ${kivo_qt6_qpa_dirs} NO_DEFAULT_PATH)
  if(KIVO_QT6_QPA_INCLUDE AND NOT (DEFINED KIVO_TEST_TOOLKITS AND NOT KIVO_TEST_TOOLKITS))
    set(kivo_qt6_sources)
    kivo_sources(kivo_qt6_sources qt6_window_test.cpp)
    add_executable(kivo_tests_wayland_qt6 ${kivo_qt6_sources})
    target_link_libraries(kivo_tests_wayland_qt6 PRIVATE Qt6::Gui Qt6::GuiPrivate)
  else()
    message(STATUS "kivo: no Qt6 window among the Wayland tests (Debian: qt6-base-private-dev qt6-wayland)")
  endif()
endif()
