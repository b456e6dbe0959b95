# Buffers, bitmap textures, shader programs, pixel transfers and vertex normals.
kivo_sources(KIVO_SOURCES
  BitmapTextures.cpp
  Buffers.cpp
  IndexRange.cpp
  NormalArray.cpp
  Normals.cpp
  NormalsAvx512.cpp
  NormalsParallel.cpp
  PixelStore.cpp
  ReadPixels.cpp
  ReadTexture.cpp
  ShaderBuildError.cpp
  ShaderProgram.cpp
  SmoothNormalLoops.cpp
  SmoothNormals.cpp
  ThreadTeam.cpp)
# Page advice (huge pages, faulting in ahead) for large normal arrays.
if(WIN32)
  kivo_sources(KIVO_SOURCES Win32PageAdvice.cpp)
else()
  kivo_sources(KIVO_SOURCES PosixPageAdvice.cpp)
endif()
