# A private weston for each Wayland test, the test's own client and toplevels,
# and the frames the toolkit tests draw into a toolkit's surface.
kivo_sources(KIVO_TEST_SUPPORT_SOURCES
  ToolkitCompositor.cpp
  Weston.cpp
  XdgWindow.cpp)
