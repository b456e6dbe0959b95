// The five PNG scanline filters, undone on decode (PngFilterChoice.hpp applies
// them on encode).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::detail {

// Bytes the row buffers of UnfilterRow must hold beyond the row
// itself (the vector loops read and write whole 16-byte blocks).
inline constexpr std::size_t kFilterPadding = 16;

// Undoes filter `type` on `row` (`length` bytes) in place, `prior` being the
// previous unfiltered row of the same pass (all zero for the first) and `bpp`
// the bytes per complete pixel, at least 1. False for an unknown filter type.
// No allocation; Sub and Paeth use SSE2 for 3 and 4 bytes per pixel.
bool UnfilterRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t length, std::size_t bpp) noexcept;

} // namespace kivo::detail
