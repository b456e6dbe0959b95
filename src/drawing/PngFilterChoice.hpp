// Choosing a PNG filter for each row on encode, the usual way: every filter
// is tried and the one whose output has the smallest sum of absolute values
// (the bytes read as signed) is kept, as libpng's default does, except that
// None's sum counts 9/16 of its value. Rows that come out small compress well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo::detail {

class FilterChoice {
public:
    // For rows of `length` bytes with `bpp` bytes per pixel. Allocates five row buffers.
    FilterChoice(std::size_t length, std::size_t bpp);

    // Filters `row` (with `prior` the unfiltered row above, all zero for the
    // first) with each of the five filters and returns the best: its filter
    // byte followed by the `length` filtered bytes, valid until the next call.
    // No allocation.
    const std::uint8_t* Filter(const std::uint8_t* row, const std::uint8_t* prior) noexcept;

private:
    std::size_t length_;
    std::size_t bpp_;
    std::vector<std::uint8_t> buffers_; // five rows, each its filter byte and bytes
};

} // namespace kivo::detail
