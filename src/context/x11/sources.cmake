# X11 windows under the EGL window system: Xlib queries, the error trap, the size
# probe, paint events.
kivo_sources(KIVO_SOURCES
  X11ErrorTrap.cpp
  X11PaintEvent.cpp
  X11SizeProbe.cpp
  X11Window.cpp)
