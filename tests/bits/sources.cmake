kivo_sources(KIVO_TEST_SOURCES
  BitsCases.cpp
  bits_test.cpp)
