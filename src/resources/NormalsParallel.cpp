// CreateNormal of KIVO, and its split over the worker threads for large
// meshes.
//
// The result must be that of one pass in index order: a vertex holds the
// normal of the last triangle that uses it. The index array is cut into one
// stretch per thread. Phase 0 checks every index and marks each vertex with
// the highest stretch that uses it (an atomic maximum per vertex); phase 1
// runs the ordinary loop over each stretch, storing a normal only at the
// vertices its stretch owns, so the last stretch that uses a vertex stores
// it, and within a stretch the order is that of the one-thread loop. A mesh
// with a bad index is left to the one-thread loop, which stores and throws as
// described.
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
    std::vector<std::uint8_t> owner(vertices); // 0: no stretch yet; part p marks p + 1
    std::atomic<bool> bad{false};
    const auto stretch = [&](std::size_t part) {
        const std::size_t begin = triangles * part / parts, end = triangles * (part + 1) / parts;
        return ind.subspan(3 * begin, 3 * (end - begin));
    };
    const auto job = [&](std::size_t phase, std::size_t part) {
        const std::span<const I> mine = stretch(part);
        const auto mark = static_cast<std::uint8_t>(part + 1);
        if (phase == 0) {
            for (const I k : mine) {
                if (k >= vertices) {
                    bad.store(true, std::memory_order_relaxed);
                    return;
                }
                std::atomic_ref<std::uint8_t> o(owner[k]);
                std::uint8_t seen = o.load(std::memory_order_relaxed);
                while (seen < mark &&
                       !o.compare_exchange_weak(seen, mark, std::memory_order_relaxed)) {
                }
            }
        } else if (!bad.load(std::memory_order_relaxed)) {
            float scratch[3];
            CreateNormalPart(pos, mine, nor, OwnedVertices{owner.data(), mark, scratch});
        }
    };
    return pool.TryRun(job, 2) && !bad.load(std::memory_order_relaxed);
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
