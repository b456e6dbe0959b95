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

// Whether the first triangles of most of `stretches` equal stretches of ind
// name vertices within a span narrower than a stretch's share of the
// `vertices`: so in a mesh in vertex order (rows, strips), not in a scattered
// one. A guess for choosing how to split a mesh over threads; a few
// microseconds.
bool LooksBanded(std::span<const std::uint16_t> ind, std::size_t stretches, std::size_t vertices);
bool LooksBanded(std::span<const std::uint32_t> ind, std::size_t stretches, std::size_t vertices);

} // namespace kivo::detail
