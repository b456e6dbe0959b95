# What every part of the library uses: the check-and-throw vocabulary and the
# CPU dispatch of the wide kernels.
kivo_sources(KIVO_SOURCES
  CpuDispatch.cpp
  Refusals.cpp)
