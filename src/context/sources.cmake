# Contexts and windows, whatever the window system: binding, entry points, the
# window-system interface (WindowSystem.hpp) and its defaults.
kivo_sources(KIVO_SOURCES
  Binding.cpp
  ContextDescriptions.cpp
  ContextRecords.cpp
  CurrentFeatures.cpp
  GetProcAddress.cpp
  LastError.cpp
  OffscreenWindow.cpp
  PaintEvent.cpp
  WindowSystem.cpp
  WindowSystemDefaults.cpp)

# The platform's backends, a folder each (KIVO_BACKENDS, cmake/KivoPlatform.cmake).
foreach(backend IN LISTS KIVO_BACKENDS)
  include(${CMAKE_CURRENT_LIST_DIR}/${backend}/sources.cmake)
endforeach()
