kivo_sources(KIVO_TEST_SOURCES
  bitmap_texture_test.cpp
  buffers_test.cpp
  normals_test.cpp
  projection_depth_test.cpp
  read_pixels_test.cpp
  shader_program_test.cpp
  texture_both_ways_test.cpp)
