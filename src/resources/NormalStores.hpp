// Where the loops of a mesh split over threads store the normal of vertex k
// (the one-thread loops store every vertex at nor[3k .. 3k + 2]).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kivo::detail {

// Every vertex at nor[3k .. 3k + 2], as the one-thread loop stores.
struct AllVertices {
    [[gnu::always_inline]] float* Target(float* n, std::size_t k) const { return n + 3 * k; }
};

// The bitmap scheme: the normal of vertex k only where bit k of `owned` is
// set (the vertices for which this part is the last that uses them).
struct OwnedVertices {
    const std::uint64_t* owned;
    float* scratch; // three floats that take the stores of vertices owned elsewhere
    [[gnu::always_inline]] float* Target(float* n, std::size_t k) const {
        return (owned[k / 64] >> (k % 64) & 1) != 0 ? n + 3 * k : scratch;
    }
    // The same as the lanes of a three-float masked store at n + 3k: all
    // three where the vertex is this part's, none (no store) elsewhere.
    [[gnu::always_inline]] unsigned Lanes(std::size_t k) const {
        return static_cast<unsigned>(owned[k / 64] >> (k % 64) & 1) * 7u;
    }
};

// The banded scheme. A run of vertices [first, first + count) inside the
// ranges of several parts ("shared"), at `compact` in the numbering of all
// shared vertices.
struct SharedRun {
    std::size_t first, count, compact;
};

// One part's slot for a shared vertex in its range.
struct Slot {
    float x, y, z;
    std::uint32_t stored; // nonzero once the part stored a normal here
};

struct StretchPlan {
    std::size_t lo = 1, hi = 0;             // its range (empty when lo > hi)
    std::size_t ownFirst = 0, ownCount = 0; // its longest run of vertices no other part has
    std::size_t from = 0, to = 0;           // its shared vertices, in compact numbers
    Slot* slots = nullptr;                  // slot c - from for compact number c
};

// A vertex in no other part's range goes to the result, a shared one to the
// part's slot.
class BandedStores {
public:
    BandedStores(const StretchPlan& plan, std::span<const SharedRun> runs)
        : ownFirst_(plan.ownFirst), ownCount_(plan.ownCount), from_(plan.from), slots_(plan.slots),
          runs_(runs) {}

    [[gnu::always_inline]] float* Target(float* n, std::size_t k) const {
        if (k - ownFirst_ < ownCount_) {
            return n + 3 * k;
        }
        return Elsewhere(n, k);
    }

private:
    [[gnu::noinline]] float* Elsewhere(float* n, std::size_t k) const;

    std::size_t ownFirst_, ownCount_, from_;
    Slot* slots_;
    std::span<const SharedRun> runs_;
};

} // namespace kivo::detail
