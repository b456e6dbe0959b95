# Buffers, bitmap textures, shader programs, pixel transfers and vertex normals.
kivo_sources(KIVO_SOURCES
  BitmapTextures.cpp
  Buffers.cpp
  Normals.cpp
  NormalsParallel.cpp
  PixelStore.cpp
  ReadPixels.cpp
  ReadTexture.cpp
  ShaderBuildError.cpp
  ShaderProgram.cpp
  SmoothNormals.cpp
  ThreadTeam.cpp)
