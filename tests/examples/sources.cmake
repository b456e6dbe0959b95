# The example programs run as child processes, on a screen of the platform's.
kivo_sources(KIVO_TEST_SOURCES
  ChildProcessCommon.cpp
  DemoPictures.cpp
  ImageCompare.cpp
  demo_headless_test.cpp
  demo_options_test.cpp
  demo_window_test.cpp
  triangle_test.cpp)
if(WIN32)
  kivo_sources(KIVO_TEST_SOURCES Win32ChildProcess.cpp Win32DemoScreen.cpp)
else()
  kivo_sources(KIVO_TEST_SOURCES PosixChildProcess.cpp X11DemoScreen.cpp x11_demo_window_test.cpp)
endif()
if(KIVO_WAYLAND_TESTS)
  kivo_sources(KIVO_TEST_SOURCES wayland_demo_window_test.cpp)
endif()
