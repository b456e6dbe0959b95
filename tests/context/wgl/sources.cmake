kivo_sources(KIVO_TEST_SOURCES
  wgl_window_test.cpp)
