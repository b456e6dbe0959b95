// Size checks shared by the Bitmap constructor and the PNG decoder.
#pragma once

#include <cstdint>
#include <string>

#include "kivo/Drawing.hpp"

namespace kivo::detail {

// Empty when a width x height image of `format` fits `limits` (and its stride
// fits 32 bits); otherwise a sentence saying which limit it exceeds.
std::string SizeLimitProblem(std::uint64_t width, std::uint64_t height, PixelFormat format,
                             const BitmapLimits& limits);

// limits.MaxFileBytes, or when that is 0 the largest file the pixel limits can
// need: 16-bit RGBA scanlines of the largest image allowed in stored deflate
// blocks, plus 16 MiB for the other chunks.
std::uint64_t FileSizeLimit(const BitmapLimits& limits) noexcept;

} // namespace kivo::detail
