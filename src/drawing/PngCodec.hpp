// PNG decoding and encoding of Bitmap, on zlib.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kivo/Drawing.hpp"

namespace kivo::detail {

// Adam7's seven passes: first column and row, column and row step.
struct PngPass {
    std::uint32_t x0, y0, dx, dy;
};
inline constexpr PngPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// zlib cannot expand data more than about 1032:1 (a 258-byte match in two bits).
inline constexpr std::uint64_t kZlibMaxRatio = 1032;

// Decodes whole PNG bytes. Throws std::runtime_error "operation: source: what"
// for anything that is not a complete, valid PNG within `limits`; never lets
// std::bad_alloc out. Allocates the bitmap (pages committed as rows are
// written), two scanline buffers and zlib's state.
Bitmap DecodePng(std::span<const std::uint8_t> bytes, const BitmapLimits& limits,
                 const char* operation, const std::string& source);

// Writes `bitmap` as an 8-bit RGB or RGBA PNG file at `path`, deflated at
// `level` (0 to 9; on
// failure the file there is left as it was). Throws std::runtime_error "Bitmap::Save(): path:
// what".
void EncodePng(const Bitmap& bitmap, const BitmapData& pixels, const char* path, int level);

} // namespace kivo::detail
