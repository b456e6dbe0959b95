kivo_sources(KIVO_TEST_SOURCES
  egl_config_choice_test.cpp
  egl_device_context_test.cpp
  egl_entry_point_availability_test.cpp
  egl_failure_report_test.cpp
  egl_headless_test.cpp
  egl_lifecycle_test.cpp
  egl_threads_test.cpp)
