# The EGL window system (Linux): displays, configs, surfaces and contexts.
kivo_sources(KIVO_SOURCES
  EglConfig.cpp
  EglDeviceContexts.cpp
  EglDisplay.cpp
  EglErrors.cpp
  EglWindowSystem.cpp)
