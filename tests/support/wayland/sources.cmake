# A private weston for each Wayland test, and the test's own client and toplevels.
kivo_sources(KIVO_TEST_SUPPORT_SOURCES
  Weston.cpp
  XdgWindow.cpp)
