// CreateNormal of KIVO: on the calling thread, and the parallel form with a
// thread count.
//
// The result must be that of one pass in index order: a vertex holds the
// normal of the last triangle that uses it. The index array is cut into one
// stretch per thread, and three phases run with all threads:
//   0. each part clears a bitmap of its own (one bit per vertex) and sets the
//      bit of every vertex its stretch names, after checking the index (plain
//      stores, no atomics);
//   1. over slices of the bitmap words, each part's bitmap keeps only the
//      vertices no later part uses: from the last part down, the union of
//      the later bitmaps is cleared from each;
//   2. each part runs the ordinary loop over its stretch and stores a normal
//      only at the vertices its bitmap still has.
// So the last stretch that uses a vertex stores it, in the order of the
// one-thread loop. A mesh with a bad index is left to the one-thread loop,
// which stores and throws as described.
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"
#include "resources/ThreadTeam.hpp"

namespace kivo {

namespace detail {

template <class I>
bool CreateNormalParallel(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                          std::size_t threads) {
    const std::size_t triangles = ind.size() / 3;
    const std::size_t parts = std::min(threads, triangles / kTrianglesPerThread);
    if (parts < 2 || ind.size() % 3 != 0) {
        return false;
    }
    const std::size_t vertices = std::min(pos.size(), nor.size()) / 3;
    const std::size_t words = (vertices + 63) / 64;
    // One bitmap per part, each cleared by its part (no serial fill).
    const std::unique_ptr<std::uint64_t[]> bits(new std::uint64_t[parts * words]);
    std::atomic<bool> bad{false};
    const auto job = [&](std::size_t phase, std::size_t part, std::size_t count) {
        const auto stretch = [&](std::size_t p) {
            const std::size_t begin = triangles * p / count, end = triangles * (p + 1) / count;
            return ind.subspan(3 * begin, 3 * (end - begin));
        };
        std::uint64_t* mine = bits.get() + part * words;
        if (phase == 0) {
            std::fill(mine, mine + words, std::uint64_t{0});
            for (const I k : stretch(part)) {
                if (k >= vertices) {
                    bad.store(true, std::memory_order_relaxed);
                    return;
                }
                mine[k / 64] |= std::uint64_t{1} << (k % 64);
            }
        } else if (bad.load(std::memory_order_relaxed)) {
            return;
        } else if (phase == 1) {
            const std::size_t begin = words * part / count, end = words * (part + 1) / count;
            for (std::size_t w = begin; w < end; ++w) {
                std::uint64_t later = 0;
                for (std::size_t p = count; p-- > 0;) {
                    const std::uint64_t used = bits[p * words + w];
                    bits[p * words + w] = used & ~later;
                    later |= used;
                }
            }
        } else {
            float scratch[3];
            CreateNormalPart(pos, stretch(part), nor, OwnedVertices{mine, scratch});
        }
    };
    RunInParts(parts, 3, job);
    return !bad.load(std::memory_order_relaxed);
}

template bool CreateNormalParallel(std::span<const float>, std::span<const std::uint16_t>,
                                   std::span<float>, std::size_t);
template bool CreateNormalParallel(std::span<const float>, std::span<const std::uint32_t>,
                                   std::span<float>, std::size_t);

} // namespace detail

namespace {

template <class I>
std::vector<float> CreateNormalOf(std::span<const float> pos, std::span<const I> ind) {
    std::vector<float> nor(pos.size());
    detail::CreateNormalInto(pos, ind, std::span<float>(nor));
    return nor;
}

template <class I>
std::vector<float> CreateNormalOf(std::span<const float> pos, std::span<const I> ind,
                                  Threads threads) {
    std::vector<float> nor(pos.size());
    if (!detail::CreateNormalParallel(pos, ind, std::span<float>(nor),
                                      detail::ThreadCount(threads))) {
        detail::CreateNormalInto(pos, ind, std::span<float>(nor));
    }
    return nor;
}

} // namespace

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint16_t> ind) {
    return CreateNormalOf(pos, ind);
}

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint32_t> ind) {
    return CreateNormalOf(pos, ind);
}

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint16_t> ind, Threads threads) {
    return CreateNormalOf(pos, ind, threads);
}

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint32_t> ind, Threads threads) {
    return CreateNormalOf(pos, ind, threads);
}

} // namespace kivo
