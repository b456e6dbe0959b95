// How the library's decoders give a Bitmap memory they have filled
// themselves, without a second buffer and a copy.
#pragma once

#include <cstdint>
#include <utility>

#include "drawing/PixelConversion.hpp"
#include "kivo/Drawing.hpp"

namespace kivo::detail {

struct BitmapAccess {
    // A width x height bitmap of `format` that owns `pixels`: from std::malloc,
    // at least StrideFor(width, format) x height bytes, rows already in place.
    // The caller has checked the size against its limits. No allocation.
    static Bitmap Adopt(std::int32_t width, std::int32_t height, PixelFormat format,
                        std::uint8_t* pixels) noexcept {
        Bitmap bitmap;
        bitmap.width_ = width;
        bitmap.height_ = height;
        bitmap.stride_ = static_cast<std::int32_t>(StrideFor(width, format));
        bitmap.format_ = format;
        bitmap.pixels_ = pixels;
        return bitmap;
    }
};

} // namespace kivo::detail
