kivo_sources(KIVO_TEST_SOURCES
  x11_window_test.cpp)
