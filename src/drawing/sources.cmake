# Bitmaps and the PNG codec.
kivo_sources(KIVO_SOURCES
  Adler32.cpp
  Bitmap.cpp
  BitmapPng.cpp
  BitmapSize.cpp
  PixelConversion.cpp
  PngChunks.cpp
  PngDecode.cpp
  PngEncode.cpp
  PngFileBytes.cpp
  PngFilters.cpp
  PngPixels.cpp)
# Reading and writing the files themselves.
if(WIN32)
  kivo_sources(KIVO_SOURCES Win32BitmapFiles.cpp)
else()
  kivo_sources(KIVO_SOURCES PosixBitmapFiles.cpp)
endif()
