# Binding through the recording window system, and context options; the tests
# of each backend are in its folder.
kivo_sources(KIVO_TEST_SOURCES
  binding_sequence_test.cpp
  context_options_test.cpp)
foreach(backend IN LISTS KIVO_BACKENDS)
  include(${CMAKE_CURRENT_LIST_DIR}/${backend}/sources.cmake)
endforeach()
