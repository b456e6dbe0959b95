# The WGL window system (Windows): pixel formats, contexts, pbuffers, Win32 paint events.
kivo_sources(KIVO_SOURCES
  WglContextOptions.cpp
  WglOffscreen.cpp
  WglWindowSystem.cpp
  Win32PaintEvent.cpp)
