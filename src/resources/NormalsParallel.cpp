// CreateNormal of KIVO: on the calling thread, and the parallel form with a
// thread count.
//
// The result must be that of one pass in index order: a vertex holds the
// normal of the last triangle that uses it. The index array is cut into
// stretches, and three phases run over them:
//   0. each stretch clears a bitmap of its own (one bit per vertex) and sets
//      the bit of every vertex it names, after checking the index (plain
//      stores, no atomics);
//   1. over slices of the bitmap words, each stretch's bitmap keeps only the
//      vertices no later stretch uses: from the last stretch down, the union
//      of the later bitmaps is cleared from each;
//   2. each stretch runs the ordinary loop and stores a normal only at the
//      vertices its bitmap still has.
// There are two stretches per thread, and any free thread takes the next one,
// so a thread that loses its processor to other work holds up little.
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
    // Two stretches per thread, claimed by whichever thread is free.
    const std::size_t stretches = 2 * parts;
    const std::size_t vertices = std::min(pos.size(), nor.size()) / 3;
    const std::size_t words = (vertices + 63) / 64;
    const std::size_t slices = std::min(words, stretches);
    // One bitmap per stretch, each cleared by the thread that marks it.
    const std::unique_ptr<std::uint64_t[]> bits(new std::uint64_t[stretches * words]);
    std::atomic<bool> bad{false};
    const auto stretch = [&](std::size_t s) {
        const std::size_t begin = triangles * s / stretches, end = triangles * (s + 1) / stretches;
        return ind.subspan(3 * begin, 3 * (end - begin));
    };
    const auto job = [&](std::size_t phase, std::size_t chunk) {
        if (phase == 0) {
            std::uint64_t* mine = bits.get() + chunk * words;
            std::fill(mine, mine + words, std::uint64_t{0});
            for (const I k : stretch(chunk)) {
                if (k >= vertices) {
                    bad.store(true, std::memory_order_relaxed);
                    return;
                }
                mine[k / 64] |= std::uint64_t{1} << (k % 64);
            }
        } else if (bad.load(std::memory_order_relaxed)) {
            return;
        } else if (phase == 1) {
            const std::size_t begin = words * chunk / slices, end = words * (chunk + 1) / slices;
            for (std::size_t w = begin; w < end; ++w) {
                std::uint64_t later = 0;
                for (std::size_t s = stretches; s-- > 0;) {
                    const std::uint64_t used = bits[s * words + w];
                    bits[s * words + w] = used & ~later;
                    later |= used;
                }
            }
        } else {
            float scratch[3];
            CreateNormalPart(pos, stretch(chunk), nor,
                             OwnedVertices{bits.get() + chunk * words, scratch});
        }
    };
    const std::size_t chunks[] = {stretches, slices, stretches};
    RunChunks(parts, chunks, job);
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
