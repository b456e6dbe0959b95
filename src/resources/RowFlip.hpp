// Turning a bitmap's rows upside down in place: OpenGL's read-backs give the
// bottom row first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kivo/Drawing.hpp"

namespace kivo::detail {

// Swaps row i and row height - 1 - i of the locked pixels. No allocation.
inline void FlipRows(const BitmapData& data) noexcept {
    auto* rows = static_cast<std::uint8_t*>(data.Scan0);
    for (std::int32_t top = 0, bottom = data.Height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(rows + std::ptrdiff_t{top} * data.Stride,
                         rows + std::ptrdiff_t{top + 1} * data.Stride,
                         rows + std::ptrdiff_t{bottom} * data.Stride);
    }
}

} // namespace kivo::detail
