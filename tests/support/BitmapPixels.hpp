// The pixel bytes of a bitmap, for comparing in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "kivo/Drawing.hpp"

namespace kivo::testing {

// The pixels of `bm` read through a lock in `format`, rows packed (no padding).
inline std::vector<std::uint8_t> Pixels(Bitmap& bm, PixelFormat format) {
    const BitmapData d =
        bm.LockBits({0, 0, bm.Width(), bm.Height()}, ImageLockMode::ReadOnly, format);
    const int rowBytes = d.Width * BytesPerPixel(format);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < d.Height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(d.Scan0) + std::ptrdiff_t{y} * d.Stride;
        out.insert(out.end(), row, row + rowBytes);
    }
    bm.UnlockBits(d);
    return out;
}

} // namespace kivo::testing
