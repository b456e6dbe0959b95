# Bitmaps and their PNG and JPEG codecs.
kivo_sources(KIVO_SOURCES
  Adler32.cpp
  Bitmap.cpp
  BitmapFormats.cpp
  BitmapSize.cpp
  ImageFileBytes.cpp
  JpegDecode.cpp
  JpegEncode.cpp
  JpegMarkers.cpp
  PixelConversion.cpp
  PngChunks.cpp
  PngDecode.cpp
  PngEncode.cpp
  PngFilterChoice.cpp
  PngFilters.cpp
  PngPixels.cpp
  ReplacingFile.cpp)
# Reading and writing the files themselves, the whole-stream inflater and
# compressor (libdeflate on Linux, zlib on Windows) and the JPEG codec
# (libjpeg-turbo on Linux, the Windows Imaging Component on Windows).
if(WIN32)
  kivo_sources(KIVO_SOURCES Win32BitmapFiles.cpp Win32DeflateWhole.cpp Win32InflateWhole.cpp
                   Win32WicJpeg.cpp)
else()
  kivo_sources(KIVO_SOURCES PosixBitmapFiles.cpp PosixDeflateWhole.cpp PosixInflateWhole.cpp
                   PosixJpegTurbo.cpp)
endif()
