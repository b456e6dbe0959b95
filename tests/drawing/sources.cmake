kivo_sources(KIVO_TEST_SOURCES
  adler32_test.cpp
  bitmap_test.cpp
  corpus_test.cpp
  jpeg_corpus_test.cpp
  jpeg_test.cpp
  png_filters_test.cpp
  png_test.cpp)
if(WIN32)
  kivo_sources(KIVO_TEST_SOURCES win32_jpeg_test.cpp)
else()
  kivo_sources(KIVO_TEST_SOURCES
    posix_png_file_test.cpp
    posix_save_file_test.cpp)
endif()
