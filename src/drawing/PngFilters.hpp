// The five PNG scanline filters, undone on decode (PngFilterChoice.hpp applies
// them on encode).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::detail {

// Bytes the row buffers of UnfilterRow must hold beyond the row
// itself (the vector loops read and write whole 16-byte blocks).
inline constexpr std::size_t kFilterPadding = 16;

// The sets of loops UnfilterRow can run, each giving the same bytes: plain C++,
// SSE2 (Sub, Average and Paeth one 3- or 4-byte pixel per step in 16-bit
// lanes, Sub and Up sixteen bytes at a time), and SSE2 with Paeth on SSE4.1's
// absolute values and blends (a shorter dependency from pixel to pixel).
enum class UnfilterKernels { Portable, Sse2, Sse41 };

// Whether this build and processor run `kernels`.
bool CanRun(UnfilterKernels kernels) noexcept;

// Undoes filter `type` on `row` (`length` bytes) in place, `prior` being the
// previous unfiltered row of the same pass (all zero for the first) and `bpp`
// the bytes per complete pixel, at least 1. False for an unknown filter type.
// No allocation; reads up to kFilterPadding bytes past the end of `row` and
// `prior` (never writes there). The widest kernels this processor runs,
// chosen once.
bool UnfilterRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t length, std::size_t bpp) noexcept;

// As UnfilterRow with the given kernels, which the caller has checked with CanRun.
bool UnfilterRowWith(UnfilterKernels kernels, std::uint8_t type, std::uint8_t* row,
                     const std::uint8_t* prior, std::size_t length, std::size_t bpp) noexcept;

} // namespace kivo::detail
