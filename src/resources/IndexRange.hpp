// The lowest and highest entry of an index array, the first step of a mesh
// split over threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace kivo::detail {

struct IndexRange {
    std::size_t lo = std::numeric_limits<std::size_t>::max(), hi = 0; // lo > hi: empty
    bool Empty() const { return lo > hi; }
};

// One pass over ind with the widest vector unit of the processor (chosen at
// run time); no allocation.
IndexRange RangeOf(std::span<const std::uint16_t> ind);
IndexRange RangeOf(std::span<const std::uint32_t> ind);

} // namespace kivo::detail
