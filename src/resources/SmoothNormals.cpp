// CreateSmoothNormal of KIVO: area-weighted vertex normals, on the calling
// thread and over threads with a range of vertices each.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <vector>

#include "kivo/KIVO.hpp"
#include "resources/IndexRange.hpp"
#include "resources/NormalArray.hpp"
#include "resources/Normals.hpp"
#include "resources/SmoothNormalLoops.hpp"
#include "resources/ThreadTeam.hpp"

namespace kivo {
namespace {

constexpr const char* kOperation = "KIVO::CreateSmoothNormal";

// A ragged index list is refused before anything is summed.
template <class I>
void CheckRagged(std::span<const I> ind) {
    if (ind.size() % 3 != 0) {
        detail::ThrowOutside(kOperation, "ind", static_cast<std::int64_t>(ind.size()), ind.size());
    }
}

// The cross product of CalcNormal, not normalised, is twice the area times the
// unit normal: summing it weights each face by its area, and a degenerate
// face (a zero cross product) adds nothing. Sums in index order, single
// precision, so every build gives the same bits. One thread checks the
// indices as it sums (a bad one throws, and the array being summed is
// dropped: nothing computed is seen).
template <class I>
std::vector<float> SmoothNormalsOf(std::span<const float> pos, std::span<const I> ind) {
    CheckRagged(ind);
    std::vector<float> nor = detail::NewNormalArray(pos.size());
    detail::AddFaces(pos, ind, nor.data(), kOperation);
    detail::NormaliseSums(nor.data(), 0, pos.size() / 3);
    return nor;
}

// The index array in blocks of this many triangles, each with the range of
// its vertices, so that a thread skips the blocks that name none of its own.
constexpr std::size_t kBlockTriangles = 1024;

// One of several threads: the sums and normals of vertices first .. last - 1
// only, from every triangle that touches them (every index already checked),
// in the blocks whose range meets them.
template <class I>
void SumAndNormaliseRange(std::span<const float> pos, std::span<const I> ind,
                          std::span<const detail::IndexRange> blocks, float* n, std::size_t first,
                          std::size_t last) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].Empty() || blocks[b].hi < first || blocks[b].lo >= last) {
            continue;
        }
        const std::size_t from = 3 * kBlockTriangles * b,
                          to = std::min(ind.size(), 3 * kBlockTriangles * (b + 1));
        detail::AddFacesAt(pos, ind, from, to, blocks[b], n, first, last);
    }
    detail::NormaliseSums(n, first, last);
}

// The fewest triangles per part worth a split, and the fewest parts of a
// scattered mesh: below them one thread is faster. A thread started for the
// call costs tens of microseconds (far more on a busy machine), a team
// member's wake-up a few. In a scattered mesh most triangles touch the
// vertices of most parts, and every part reads every block and computes the
// faces that touch it, while one thread fetches its positions and sums ahead:
// only large meshes over four threads or more gain.
struct SplitSizes {
    std::size_t banded, scattered, scatteredParts;
};
constexpr SplitSizes kStartedSplit{65536, 524288, 4};
constexpr SplitSizes kTeamSplit{65536, 131072, 4};

// Fewer triangles than this are never split (the crew is not even asked
// for its size: Threads{0} asks the system).
constexpr std::size_t kLeastSplit = 2 * std::min(kStartedSplit.banded, kTeamSplit.banded);

// Phase 0 finds the range of each block of a stretch of ind per part and
// checks it (the first bad entry of each part is kept, and the earliest of
// all is thrown, as one thread would); phase 1 sums and normalises a range of
// vertices per part.
template <class I>
std::vector<float> SmoothNormalsOf(std::span<const float> pos, std::span<const I> ind,
                                   const detail::Crew& crew) {
    const std::size_t triangles = ind.size() / 3;
    const std::size_t vertices = pos.size() / 3;
    const SplitSizes& least = crew.team != nullptr ? kTeamSplit : kStartedSplit;
    std::size_t parts = std::min(crew.threads, triangles / least.banded);
    if (parts < 2 || ind.size() % 3 != 0) {
        return SmoothNormalsOf(pos, ind);
    }
    if (!detail::LooksBanded(ind, parts, vertices)) {
        parts = std::min(parts, triangles / least.scattered);
        if (parts < least.scatteredParts) {
            return SmoothNormalsOf(pos, ind);
        }
    }
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> firstBad{kNone};
    // The calling thread fills the result with zeros in steps while the
    // others check the indices; a part sums once the fill has passed its
    // vertices.
    std::vector<float> nor = detail::ReservedNormalArray(pos.size());
    detail::StepwiseFill fill(nor, pos.size());
    float* const n = nor.data();
    const std::size_t count = parts;
    std::vector<detail::IndexRange> blocks((triangles + kBlockTriangles - 1) / kBlockTriangles);
    const auto job = [&](std::size_t phase, std::size_t part) {
        if (phase == 0) {
            const std::size_t begin = blocks.size() * part / count,
                              end = blocks.size() * (part + 1) / count;
            for (std::size_t b = begin; b < end; ++b) {
                const std::size_t from = 3 * kBlockTriangles * b,
                                  to = std::min(ind.size(), from + 3 * kBlockTriangles);
                blocks[b] = detail::RangeOf(ind.subspan(from, to - from));
                if (blocks[b].hi < vertices) {
                    continue;
                }
                for (std::size_t i = from; i < to; ++i) {
                    if (ind[i] >= vertices) {
                        std::size_t seen = firstBad.load(std::memory_order_relaxed);
                        while (i < seen && !firstBad.compare_exchange_weak(seen, i)) {
                        }
                        return;
                    }
                }
            }
        } else if (firstBad.load(std::memory_order_relaxed) == kNone) {
            const std::size_t first = vertices * part / count, last = vertices * (part + 1) / count;
            fill.WaitFor(3 * last);
            SumAndNormaliseRange(pos, ind, std::span<const detail::IndexRange>(blocks), n, first,
                                 last);
        }
    };
    const std::size_t chunks[] = {parts, parts};
    detail::RunChunks(crew, parts, chunks, job, [&] { fill.Run(); });
    if (const std::size_t bad = firstBad.load(); bad != kNone) {
        detail::ThrowOutside(kOperation, "pos", 3 * static_cast<std::int64_t>(ind[bad]),
                             pos.size());
    }
    return nor;
}

} // namespace

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint16_t> ind) {
    return SmoothNormalsOf(pos, ind);
}

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint32_t> ind) {
    return SmoothNormalsOf(pos, ind);
}

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint16_t> ind, Threads threads) {
    return ind.size() / 3 < kLeastSplit ? SmoothNormalsOf(pos, ind)
                                        : SmoothNormalsOf(pos, ind, detail::CrewOf(threads));
}

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint16_t> ind, ThreadTeam& team) {
    return SmoothNormalsOf(pos, ind, detail::CrewOf(team));
}

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint32_t> ind, Threads threads) {
    return ind.size() / 3 < kLeastSplit ? SmoothNormalsOf(pos, ind)
                                        : SmoothNormalsOf(pos, ind, detail::CrewOf(threads));
}

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint32_t> ind, ThreadTeam& team) {
    return SmoothNormalsOf(pos, ind, detail::CrewOf(team));
}

} // namespace kivo
