# Wayland surfaces under the EGL window system: the EGL display of a
# wl_display, wl_egl_window surfaces, the records of both.
kivo_sources(KIVO_SOURCES
  WaylandDisplay.cpp
  WaylandEglWindow.cpp
  WaylandWindows.cpp)
