kivo_sources(KIVO_TEST_SOURCES
  bitmap_test.cpp
  corpus_test.cpp
  png_test.cpp)
if(NOT WIN32)
  kivo_sources(KIVO_TEST_SOURCES posix_png_file_test.cpp)
endif()
