// JPEG decoding and encoding of Bitmap. The marker layer, the limits and the
// EXIF orientation are ours (JpegDecode.cpp, JpegEncode.cpp); the entropy
// decoding and the DCT are the platform's JPEG library behind the two calls
// below (libjpeg-turbo's TurboJPEG on Linux: PosixJpegTurbo.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "drawing/ReplacingFile.hpp"
#include "kivo/Drawing.hpp"

namespace kivo::detail {

// The samples DecompressJpeg writes: blue, green, red (grey expanded), or the
// four CMYK samples as the file stores them.
enum class JpegSamples { Bgr, Cmyk };

// Decompresses all of the JPEG `bytes` (a frame of width x height pixels) into
// `out`, rows `pitch` bytes apart. Empty on success, else the library's
// message (a warning, such as data ending early, counts as a failure).
// Allocates the library's decoder state.
std::string DecompressJpeg(std::span<const std::uint8_t> bytes, std::uint8_t* out,
                           std::size_t pitch, std::uint32_t width, std::uint32_t height,
                           JpegSamples samples);

// Compresses width x height pixels of blue, green, red (3 bytes) or blue,
// green, red, unused (4 bytes), rows `pitch` bytes apart, and writes the JPEG
// file to `out`. Empty on success, else the library's message.
std::string CompressJpeg(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width,
                         std::uint32_t height, std::size_t bytesPerPixel,
                         const JpegOptions& options, ReplacingFile& out);

// Decodes whole JPEG bytes to a Format24bppRgb bitmap, EXIF orientation
// applied. Throws std::runtime_error "operation: source: what" for anything
// that is not a complete, valid JPEG within `limits`; never lets
// std::bad_alloc out.
Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes, const BitmapLimits& limits,
                  const char* operation, const std::string& source);

// Writes `pixels` (the whole bitmap, in its own format) as a JPEG file at
// `path`, alpha dropped. Throws std::runtime_error "Bitmap::Save(): path: what".
void EncodeJpeg(const Bitmap& bitmap, const BitmapData& pixels, const std::string& path,
                const JpegOptions& options);

} // namespace kivo::detail
