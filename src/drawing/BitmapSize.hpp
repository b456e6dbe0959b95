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

} // namespace kivo::detail
