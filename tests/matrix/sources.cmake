kivo_sources(KIVO_TEST_SOURCES
  inverse_accuracy_test.cpp
  inverse_test.cpp
  kernels_test.cpp
  numerics_test.cpp
  projections_test.cpp
  refusal_messages_test.cpp
  transforms_test.cpp)
