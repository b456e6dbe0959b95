// Conversion of pixel rows between the Bitmap formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivo/Drawing.hpp"

namespace kivo::detail {

// Bytes per row of `width` pixels of `format`, rounded up to a multiple of 4.
constexpr std::int64_t StrideFor(std::int64_t width, PixelFormat format) noexcept {
    return (width * BytesPerPixel(format) + 3) / 4 * 4;
}

// Converts `height` rows of `width` pixels from `src` (rows `srcStride` bytes
// apart, layout `from`) to `dst` (rows `dstStride` bytes apart, layout `to`).
// Reads exactly width x bytes-per-pixel bytes of each source row and writes as
// many of each destination row. Colours pass through non-premultiplied: alpha
// becomes 255 where the source has none and is dropped where the destination
// has none; premultiplied colours are divided out and multiplied in. The same
// format is a plain copy of each row. No allocation.
void ConvertPixels(const std::uint8_t* src, std::ptrdiff_t srcStride, PixelFormat from,
                   std::uint8_t* dst, std::ptrdiff_t dstStride, PixelFormat to, std::int32_t width,
                   std::int32_t height) noexcept;

} // namespace kivo::detail
