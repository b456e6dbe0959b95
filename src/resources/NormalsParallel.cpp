// CreateNormal of KIVO, and its split over the worker threads for large
// meshes.
//
// The result must be that of one pass in index order: a vertex holds the
// normal of the last triangle that uses it. The index array is cut into one
// stretch per thread, and three phases run with all threads:
//   0. each part checks the indices of its stretch and sets, in a bitmap of
//      its own, the bit of every vertex they name (plain stores, no atomics);
//   1. over slices of the vertices, each vertex gets its owner: the highest
//      part whose bitmap has its bit;
//   2. each part runs the ordinary loop over its stretch and stores a normal
//      only at the vertices it owns.
// So the last stretch that uses a vertex stores it, in the order of the
// one-thread loop. A mesh with a bad index is left to the one-thread loop,
// which stores and throws as described.
#include <algorithm>
#include <atomic>
#include <vector>

#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"
#include "resources/WorkerPool.hpp"

namespace kivo {

namespace detail {

template <class I>
bool CreateNormalParallel(std::span<const float> pos, std::span<const I> ind,
                          std::span<float> nor) {
    const std::size_t triangles = ind.size() / 3;
    if (triangles < kParallelTriangles || ind.size() % 3 != 0) {
        return false;
    }
    WorkerPool& pool = WorkerPool::Shared();
    const std::size_t parts = pool.Size();
    if (parts < 2) {
        return false;
    }
    const std::size_t vertices = std::min(pos.size(), nor.size()) / 3;
    const std::size_t words = (vertices + 63) / 64;
    std::vector<std::uint64_t> bits(parts * words); // part p: words p * words ...
    std::vector<std::uint8_t> owner(vertices);
    std::atomic<bool> bad{false};
    const auto stretch = [&](std::size_t part) {
        const std::size_t begin = triangles * part / parts, end = triangles * (part + 1) / parts;
        return ind.subspan(3 * begin, 3 * (end - begin));
    };
    const auto job = [&](std::size_t phase, std::size_t part) {
        std::uint64_t* mine = bits.data() + part * words;
        if (phase == 0) {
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
            const std::size_t begin = words * part / parts, end = words * (part + 1) / parts;
            for (std::size_t w = begin; w < end; ++w) {
                for (std::size_t p = 0; p < parts; ++p) {
                    for (std::uint64_t used = bits[p * words + w]; used != 0; used &= used - 1) {
                        owner[64 * w + static_cast<std::size_t>(__builtin_ctzll(used))] =
                            static_cast<std::uint8_t>(p);
                    }
                }
            }
        } else {
            float scratch[3];
            CreateNormalPart(pos, stretch(part), nor,
                             OwnedVertices{owner.data(), static_cast<std::uint8_t>(part), scratch});
        }
    };
    return pool.TryRun(job, 3) && !bad.load(std::memory_order_relaxed);
}

template bool CreateNormalParallel(std::span<const float>, std::span<const std::uint16_t>,
                                   std::span<float>);
template bool CreateNormalParallel(std::span<const float>, std::span<const std::uint32_t>,
                                   std::span<float>);

} // namespace detail

namespace {

template <class I>
std::vector<float> CreateNormalOf(std::span<const float> pos, std::span<const I> ind) {
    std::vector<float> nor(pos.size());
    if (!detail::CreateNormalParallel(pos, ind, std::span<float>(nor))) {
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

} // namespace kivo
