// CreateNormal of KIVO: on the calling thread, and the parallel form with a
// thread count.
//
// The result must be that of one pass in index order: a vertex holds the
// normal of the last triangle that uses it. The index array is cut into
// stretches (two per thread, claimed by whichever thread is free, so a thread
// that starts late or loses its processor holds up little), and first each
// stretch finds the lowest and highest vertex it names (checking every index).
// A vertex inside the range of one stretch only is used by no other, and that
// stretch stores it as the one-thread loop would. What happens to the
// vertices inside several ranges ("shared") depends on how many there are:
//
// - Few (meshes whose index order follows their vertex order, like grids
//   and strips, where neighbouring stretches share a band of vertices): each
//   stretch stores its shared vertices into a slot of its own instead, and
//   then, over slices of the shared vertices, the slot of the last stretch
//   that stored one is copied to the result. One pass over the triangles.
// - Many (scattered meshes): each stretch marks the vertices it names in a
//   bitmap of its own; over slices of the bitmap words each stretch's bitmap
//   keeps only the vertices no later stretch uses; then each stretch runs
//   the loop and stores only the vertices its bitmap still has.
//
// A mesh with a bad index is left to the one-thread loop, which stores and
// throws as described.
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

#include "kivo/KIVO.hpp"
#include "resources/IndexRange.hpp"
#include "resources/NormalArray.hpp"
#include "resources/Normals.hpp"
#include "resources/ThreadTeam.hpp"

namespace kivo {

namespace detail {

namespace {

// The banded scheme is taken when the stretches' slots number at most this
// fraction of the vertices.
constexpr std::size_t kSlotsPerVertexDivisor = 4;

// The triangles of a block whose range the banded scheme keeps.
constexpr std::size_t kBlockTriangles = 2048;

} // namespace

float* BandedStores::Elsewhere(float* n, std::size_t k) const {
    // The run with the last first vertex at or below k.
    const auto after = std::upper_bound(
        runs_.begin(), runs_.end(), k,
        [](std::size_t vertex, const SharedRun& run) { return vertex < run.first; });
    if (after != runs_.begin()) {
        const SharedRun& run = *(after - 1);
        if (k - run.first < run.count) {
            Slot& slot = slots_[run.compact + (k - run.first) - from_];
            slot.stored = 1;
            return &slot.x;
        }
    }
    return n + 3 * k; // in the stretch's range and in no other's
}

namespace {

// CreateNormalParallel into the `size` floats at n. When `unfilled` is not
// null it is the (empty) vector whose storage n is, with room for `size`
// floats: the calling thread fills it with zeros in steps while the others
// find the stretches' ranges, and a stretch stores once the fill has passed
// the vertices it writes; it is filled however the call ends.
template <class I>
ParallelScheme SplitNormals(std::span<const float> pos, std::span<const I> ind,
                            std::vector<float>* unfilled, float* n, std::size_t size,
                            const Crew& crew) {
    const std::size_t threads = crew.threads;
    const std::size_t triangles = ind.size() / 3;
    const std::size_t vertices = std::min(pos.size(), size) / 3;
    const auto notSplit = [&] {
        if (unfilled != nullptr) {
            unfilled->resize(size);
        }
        return ParallelScheme::NotSplit;
    };
    const std::size_t perPart =
        crew.team != nullptr ? kTrianglesPerThread : kStartedTrianglesPerThread;
    std::size_t parts = std::min(threads, triangles / perPart);
    if (parts < 2 || ind.size() % 3 != 0) {
        return notSplit();
    }
    // A mesh that looks scattered goes straight to the bitmaps (its ranges
    // would cover nearly every vertex, and finding them would cost a pass).
    const bool scattered = !LooksBanded(ind, 2 * parts, vertices);
    if (scattered) {
        parts = std::min(threads, triangles / kScatteredTrianglesPerThread);
        if (parts < kLeastScatteredParts) {
            return notSplit();
        }
    }
    const std::span<float> nor(n, size);
    const std::size_t stretches = 2 * parts;
    const auto stretch = [&](std::size_t s) {
        const std::size_t begin = triangles * s / stretches, end = triangles * (s + 1) / stretches;
        return ind.subspan(3 * begin, 3 * (end - begin));
    };

    std::vector<IndexRange> ranges(stretches);
    std::vector<StretchPlan> plans(stretches);
    std::vector<SharedRun> runs;
    // The ranges of each stretch's blocks of kBlockTriangles (stretch s has
    // blocks firstBlock[s] .. firstBlock[s + 1] - 1): a block inside the
    // stretch's own vertices takes the one-thread loop's plain stores.
    const auto blocksOf = [&](std::size_t s) {
        return (stretch(s).size() / 3 + kBlockTriangles - 1) / kBlockTriangles;
    };
    std::vector<std::size_t> firstBlock(stretches + 1, 0);
    if (!scattered) {
        for (std::size_t s = 0; s < stretches; ++s) {
            firstBlock[s + 1] = firstBlock[s] + blocksOf(s);
        }
    }
    std::vector<IndexRange> blockRanges(firstBlock[stretches]);
    const auto block = [&](std::size_t s, std::size_t b) {
        const std::span<const I> all = stretch(s);
        const std::size_t from = 3 * kBlockTriangles * b;
        return all.subspan(from, std::min(all.size() - from, 3 * kBlockTriangles));
    };
    const auto findRanges = [&](std::size_t s) {
        IndexRange whole;
        for (std::size_t b = 0; b < blocksOf(s); ++b) {
            const IndexRange r = RangeOf(block(s, b));
            blockRanges[firstBlock[s] + b] = r;
            whole.lo = std::min(whole.lo, r.lo);
            whole.hi = std::max(whole.hi, r.hi);
        }
        ranges[s] = whole;
    };
    // Stretch s's stores: runs of blocks inside its own vertices through the
    // plain loop, the others through BandedStores, in index order.
    const auto bandedStores = [&](std::size_t s) {
        const StretchPlan& p = plans[s];
        const BandedStores stores(p, runs);
        const auto inside = [&](std::size_t b) {
            const IndexRange& r = blockRanges[firstBlock[s] + b];
            return !r.Empty() && r.lo >= p.ownFirst && r.hi - p.ownFirst < p.ownCount;
        };
        const std::span<const I> all = stretch(s);
        const std::size_t count = blocksOf(s);
        for (std::size_t b = 0; b < count;) {
            const bool plain = inside(b);
            std::size_t e = b + 1;
            while (e < count && inside(e) == plain) {
                ++e;
            }
            const std::size_t from = 3 * kBlockTriangles * b;
            const std::span<const I> run =
                all.subspan(from, std::min(all.size(), 3 * kBlockTriangles * e) - from);
            if (plain) {
                CreateNormalPart(pos, run, nor, AllVertices{});
            } else {
                CreateNormalPart(pos, run, nor, stores);
            }
            b = e;
        }
    };
    std::unique_ptr<Slot[]> slots;
    std::size_t sharedVertices = 0;
    bool banded = false;
    std::atomic<bool> bad{false};
    // The bitmap scheme's bitmaps: one per stretch, each cleared by the
    // thread that marks it.
    const std::size_t words = (vertices + 63) / 64;
    std::unique_ptr<std::uint64_t[]> bits;

    // Called once, between the ranges and the stores: finds the shared runs
    // and each stretch's plan, and chooses the scheme.
    const auto plan = [&] {
        for (const IndexRange& r : ranges) {
            if (!r.Empty() && r.hi >= vertices) {
                bad.store(true, std::memory_order_relaxed);
                return;
            }
        }
        // Sweep the range ends: coverage count between consecutive ends.
        std::vector<std::pair<std::size_t, int>> ends;
        for (const IndexRange& r : ranges) {
            if (r.lo <= r.hi) {
                ends.push_back({r.lo, +1});
                ends.push_back({r.hi + 1, -1});
            }
        }
        std::sort(ends.begin(), ends.end());
        int cover = 0;
        for (std::size_t e = 0; e < ends.size(); ++e) {
            cover += ends[e].second;
            const std::size_t first = ends[e].first;
            const std::size_t next = e + 1 < ends.size() ? ends[e + 1].first : first;
            if (next == first) {
                continue;
            }
            if (cover >= 2) {
                if (!runs.empty() && runs.back().first + runs.back().count == first) {
                    runs.back().count += next - first;
                } else {
                    runs.push_back({first, next - first, sharedVertices});
                }
                sharedVertices += next - first;
            } else if (cover == 1) {
                for (std::size_t s = 0; s < stretches; ++s) {
                    const IndexRange& r = ranges[s];
                    if (r.lo <= first && first <= r.hi && next - first > plans[s].ownCount) {
                        plans[s].ownFirst = first;
                        plans[s].ownCount = next - first;
                    }
                }
            }
        }
        // Each stretch's shared vertices, as compact numbers.
        std::size_t totalSlots = 0;
        for (std::size_t s = 0; s < stretches; ++s) {
            StretchPlan& p = plans[s];
            const IndexRange& r = ranges[s];
            p.lo = r.lo;
            p.hi = r.hi;
            if (r.lo > r.hi) {
                continue;
            }
            const auto compact = [&](std::size_t k) { // shared vertices below k
                const auto after = std::upper_bound(
                    runs.begin(), runs.end(), k,
                    [](std::size_t vertex, const SharedRun& run) { return vertex < run.first; });
                if (after == runs.begin()) {
                    return std::size_t{0};
                }
                const SharedRun& run = *(after - 1);
                return run.compact + std::min(run.count, k - run.first);
            };
            p.from = compact(r.lo);
            p.to = compact(r.hi + 1);
            totalSlots += p.to - p.from;
        }
        banded = totalSlots <= vertices / kSlotsPerVertexDivisor;
        if (banded) {
            slots.reset(new Slot[totalSlots]());
            std::size_t next = 0;
            for (StretchPlan& p : plans) {
                p.slots = slots.get() + next;
                next += p.to - p.from;
            }
        } else {
            bits.reset(new std::uint64_t[stretches * words]);
            AdviseHugePages(bits.get(), stretches * words * sizeof(std::uint64_t));
        }
    };

    const std::size_t slices = std::max<std::size_t>(1, std::min(words, stretches));
    const auto copySharedSlots = [&](std::size_t chunk) {
        // Each shared vertex takes the slot of the last stretch that
        // stored it; one no stretch stored stays 0.
        const std::size_t begin = sharedVertices * chunk / slices,
                          end = sharedVertices * (chunk + 1) / slices;
        auto run =
            std::upper_bound(runs.begin(), runs.end(), begin,
                             [](std::size_t c, const SharedRun& r) { return c < r.compact; });
        for (std::size_t c = begin; c < end; ++c) {
            while (c >= (run - 1)->compact + (run - 1)->count) {
                ++run;
            }
            const std::size_t k = (run - 1)->first + (c - (run - 1)->compact);
            for (std::size_t s = stretches; s-- > 0;) {
                const StretchPlan& p = plans[s];
                if (c >= p.from && c < p.to && p.slots[c - p.from].stored != 0) {
                    const Slot& slot = p.slots[c - p.from];
                    nor[3 * k] = slot.x;
                    nor[3 * k + 1] = slot.y;
                    nor[3 * k + 2] = slot.z;
                    break;
                }
            }
        }
    };
    std::vector<float> none;
    StepwiseFill fill(unfilled != nullptr ? *unfilled : none, unfilled != nullptr ? size : 0);
    const auto filledTo = [&](std::size_t floats) {
        if (unfilled != nullptr) {
            fill.WaitFor(floats);
        }
    };
    // The bitmap scheme's steps: stretch s marks its vertices (checking each
    // index when `check`), the bitmaps of a slice of words keep only what no
    // later stretch has, stretch s stores what its bitmap kept.
    const auto mark = [&](std::size_t s, bool check) {
        std::uint64_t* mine = bits.get() + s * words;
        std::fill(mine, mine + words, std::uint64_t{0});
        for (const I k : stretch(s)) {
            if (check && k >= vertices) {
                bad.store(true, std::memory_order_relaxed);
                return;
            }
            mine[k / 64] |= std::uint64_t{1} << (k % 64);
        }
    };
    const auto resolve = [&](std::size_t slice) {
        const std::size_t begin = words * slice / slices, end = words * (slice + 1) / slices;
        for (std::size_t w = begin; w < end; ++w) {
            std::uint64_t later = 0;
            for (std::size_t s = stretches; s-- > 0;) {
                const std::uint64_t used = bits[s * words + w];
                bits[s * words + w] = used & ~later;
                later |= used;
            }
        }
    };
    const auto storeOwned = [&](std::size_t s) {
        filledTo(size);
        float scratch[3];
        CreateNormalPart(pos, stretch(s), nor, OwnedVertices{bits.get() + s * words, scratch});
    };
    // A mesh that looks scattered: 0 the marks; 1 the bitmaps resolved; 2
    // the stores. Otherwise: 0 the ranges, and the plan by the stretch that
    // finds the last of them; 1 banded stores or bitmap marks; 2 the shared
    // slots copied out or the bitmaps resolved; 3 the bitmap scheme's stores.
    // The zero fill runs beside them all.
    std::atomic<std::size_t> rangesFound{0};
    if (scattered) {
        bits.reset(new std::uint64_t[stretches * words]);
        AdviseHugePages(bits.get(), stretches * words * sizeof(std::uint64_t));
    }
    const auto job = [&](std::size_t phase, std::size_t chunk) {
        if (phase == 0) {
            if (scattered) {
                mark(chunk, true);
            } else {
                findRanges(chunk);
                // The count orders every stretch's ranges before the plan.
                if (rangesFound.fetch_add(1, std::memory_order_acq_rel) + 1 == stretches) {
                    plan();
                }
            }
            return;
        }
        if (bad.load(std::memory_order_relaxed)) {
            return;
        }
        if (scattered) {
            if (phase == 1) {
                resolve(chunk);
            } else {
                storeOwned(chunk);
            }
            return;
        }
        if (banded) {
            if (phase == 1) {
                filledTo(3 * (plans[chunk].hi + 1)); // nothing past its range
                bandedStores(chunk);
            } else if (phase == 2) {
                filledTo(size);
                copySharedSlots(chunk);
            }
            return;
        }
        if (phase == 1) {
            mark(chunk, false);
        } else if (phase == 2) {
            resolve(chunk);
        } else {
            storeOwned(chunk);
        }
    };
    const std::size_t bandedChunks[] = {stretches, stretches, slices, stretches};
    const std::size_t scatteredChunks[] = {stretches, slices, stretches};
    RunChunks(crew, parts,
              scattered ? std::span<const std::size_t>(scatteredChunks)
                        : std::span<const std::size_t>(bandedChunks),
              job, [&] {
                  if (unfilled != nullptr) {
                      fill.Run();
                  }
              });
    if (bad.load(std::memory_order_relaxed)) {
        return ParallelScheme::NotSplit;
    }
    return banded ? ParallelScheme::Banded : ParallelScheme::Bitmaps;
}

} // namespace

template <class I>
ParallelScheme CreateNormalParallel(std::span<const float> pos, std::span<const I> ind,
                                    std::span<float> nor, std::size_t threads) {
    return SplitNormals(pos, ind, nullptr, nor.data(), nor.size(), Crew{threads, nullptr});
}

template ParallelScheme CreateNormalParallel(std::span<const float>, std::span<const std::uint16_t>,
                                             std::span<float>, std::size_t);
template ParallelScheme CreateNormalParallel(std::span<const float>, std::span<const std::uint32_t>,
                                             std::span<float>, std::size_t);

} // namespace detail

namespace {

template <class I>
std::vector<float> CreateNormalOf(std::span<const float> pos, std::span<const I> ind) {
    std::vector<float> nor = detail::NewNormalArray(pos.size());
    detail::CreateNormalInto(pos, ind, std::span<float>(nor));
    return nor;
}

template <class I>
std::vector<float> CreateNormalOf(std::span<const float> pos, std::span<const I> ind,
                                  const detail::Crew& crew) {
    std::vector<float> nor = detail::ReservedNormalArray(pos.size());
    if (detail::SplitNormals(pos, ind, &nor, nor.data(), pos.size(), crew) ==
        detail::ParallelScheme::NotSplit) {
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
    return CreateNormalOf(pos, ind, detail::CrewOf(threads));
}

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint32_t> ind, Threads threads) {
    return CreateNormalOf(pos, ind, detail::CrewOf(threads));
}

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint16_t> ind, ThreadTeam& team) {
    return CreateNormalOf(pos, ind, detail::CrewOf(team));
}

std::vector<float> KIVO::CreateNormal(std::span<const float> pos,
                                      std::span<const std::uint32_t> ind, ThreadTeam& team) {
    return CreateNormalOf(pos, ind, detail::CrewOf(team));
}

} // namespace kivo
