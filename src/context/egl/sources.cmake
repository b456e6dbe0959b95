# The EGL window system (Linux): displays, configs, surfaces and contexts.
kivo_sources(KIVO_SOURCES
  EglConfig.cpp
  EglDeviceContexts.cpp
  EglDisplay.cpp
  EglErrors.cpp
  EglWindowSystem.cpp)
# Without the Wayland backend, Wayland handles are refused with the reason.
if(NOT KIVO_HAS_WAYLAND)
  kivo_sources(KIVO_SOURCES EglWithoutWayland.cpp)
endif()
