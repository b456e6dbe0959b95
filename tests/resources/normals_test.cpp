// CalcNormal and CreateNormal of KIVO, and the two triangle loops behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/CpuDispatch.hpp"
#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"
#include "support/Environment.hpp"
#include "support/ProcessThreads.hpp"

using kivo::KIVO;

namespace {

using Floats = std::vector<float>;
using Indices = std::vector<std::uint16_t>;

// Same bits, except that any NaN matches any NaN.
bool SameBits(const Floats& a, const Floats& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 &&
            !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

bool AllNaN(const Floats& v, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (!std::isnan(v[i]))
            return false;
    return true;
}

using Loop = void (*)(std::span<const float>, std::span<const std::uint16_t>, std::span<float>);

struct NamedLoop {
    const char* name;
    Loop run;
};

// Every loop this processor can run (AVX2 and AVX-512 only where it has them).
std::vector<NamedLoop> Loops() {
    std::vector<NamedLoop> loops{{"portable", &kivo::detail::CreateNormalPortable}};
#if defined(__SSE2__)
    loops.push_back({"sse", &kivo::detail::CreateNormalSse});
    if (kivo::detail::CpuHas(kivo::detail::CpuFeature::Avx2))
        loops.push_back({"avx2", &kivo::detail::CreateNormalAvx2});
    if (kivo::detail::CpuHas(kivo::detail::CpuFeature::Avx512vl))
        loops.push_back({"avx512", &kivo::detail::CreateNormalAvx512});
#endif
    return loops;
}

const std::vector<NamedLoop> kLoops = Loops();

} // namespace

TEST(CalcNormal, CounterClockwiseUnitNormalAtEachVertex) {
    const Floats pos{0, 0, 0, 1, 0, 0, 0, 1, 0};
    Floats nor(9, 5.0f);
    KIVO::CalcNormal(pos, Indices{0, 1, 2}, 0, nor);
    EXPECT_EQ(nor, (Floats{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    KIVO::CalcNormal(pos, Indices{0, 2, 1}, 0, nor);
    EXPECT_EQ(nor, (Floats{0, 0, -1, 0, 0, -1, 0, 0, -1}));
    // Any size gives unit length.
    EXPECT_EQ(KIVO::CreateNormal(Floats{1, 1, 1, 4, 1, 1, 1, 1, 5}, Indices{0, 1, 2}),
              (Floats{0, -1, 0, 0, -1, 0, 0, -1, 0}));
}

TEST(CalcNormal, IdxNeedNotBeAMultipleOfThreeAndOtherVerticesStay) {
    const Floats pos{0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 7, 7};
    Floats nor(12, 5.0f);
    KIVO::CalcNormal(pos, Indices{3, 0, 1, 2}, 1, nor);
    EXPECT_EQ(nor, (Floats{0, 0, 1, 0, 0, 1, 0, 0, 1, 5, 5, 5}));
}

TEST(CreateNormal, StoresTheLastTriangleAtASharedVertexNotASum) {
    const Floats pos{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 9, 9, 9};
    const Indices ind{0, 1, 2, 0, 3, 1};
    const Floats expected{0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(KIVO::CreateNormal(pos, ind), expected);
    EXPECT_EQ(KIVO::CreateNormal(pos, ind), expected);
}

TEST(CreateNormal, EmptyIndicesUnusedVerticesAndARaggedPositionTailStayZero) {
    EXPECT_EQ(KIVO::CreateNormal(Floats{1, 2, 3, 4, 5}, Indices{}), Floats(5, 0.0f));
    EXPECT_EQ(
        KIVO::CreateNormal(Floats{0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 3, 3, 8, 9}, Indices{0, 1, 2}),
        (Floats{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(KIVO::CreateNormal({}, Indices{}).empty());
}

TEST(CreateNormal, DegenerateTriangleStoresNaNUntilALaterTriangleReplacesIt) {
    // Triangle 0 has three points on a line; triangle 1 reuses vertex 2.
    const Floats pos{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 2, 3, 2, 2};
    const Floats nor = KIVO::CreateNormal(pos, Indices{0, 1, 2, 2, 3, 4});
    EXPECT_TRUE(AllNaN(nor, 0, 6));
    EXPECT_FALSE(std::isnan(nor[6]) || std::isnan(nor[9]) || std::isnan(nor[12]));
    EXPECT_EQ(nor[8], -1); // (0,1,0) x (1,0,0) from vertex 2: -z
    Floats coincident(9, 1.0f);
    EXPECT_TRUE(AllNaN(KIVO::CreateNormal(coincident, Indices{0, 1, 2}), 0, 9));
}

TEST(CalcNormal, OutOfRangeAtTheFailingAccessKeepsTheStoresBeforeIt) {
    const Floats pos{0, 0, 0, 1, 0, 0, 0, 1, 0};
    struct Case {
        const char* what;
        Indices ind;
        std::int32_t idx;
        std::size_t norSize;
        Floats after; // nor after the error, from all 5s
    };
    const Case cases[] = {
        {"index past pos", {0, 1, 3}, 0, 9, Floats(9, 5)},
        {"idx negative", {0, 1, 2}, -1, 9, Floats(9, 5)},
        {"idx past ind", {0, 1, 2}, 1, 9, Floats(9, 5)},
        {"idx at the end", {0, 1, 2}, 3, 9, Floats(9, 5)},
        {"idx overflowing", {0, 1, 2}, 2147483647, 9, Floats(9, 5)},
        {"nor short by one vertex", {0, 1, 2}, 0, 6, {0, 0, 1, 0, 0, 1}},
        {"nor short by two floats", {0, 1, 2}, 0, 7, {0, 0, 1, 0, 0, 1, 0}},
        {"nor empty", {2, 1, 0}, 0, 0, {}},
        {"nor reaches only the first vertex", {0, 2, 1}, 0, 3, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Floats nor(c.norSize, 5.0f);
        EXPECT_THROW(KIVO::CalcNormal(pos, c.ind, c.idx, nor), std::out_of_range);
        EXPECT_EQ(nor, c.after);
    }
    try {
        Floats nor(9);
        KIVO::CalcNormal(pos, Indices{0, 1, 5}, 0, nor);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "KIVO::CalcNormal(): pos[15] is outside an array of 9 elements");
    }
}

TEST(CreateNormal, OutOfRangeForAnIndexPastPosOrARaggedIndexTail) {
    const Floats pos{0, 0, 0, 1, 0, 0, 0, 1, 0};
    EXPECT_THROW(KIVO::CreateNormal(pos, Indices{0, 1, 3}), std::out_of_range);
    EXPECT_THROW(KIVO::CreateNormal(pos, Indices{0, 1, 2, 0}), std::out_of_range);
    EXPECT_THROW(KIVO::CreateNormal(pos, Indices{0, 1, 2, 0, 1}), std::out_of_range);
    EXPECT_THROW(KIVO::CreateNormal(Floats{0, 0, 0, 1, 0, 0, 0, 1}, Indices{0, 1, 2}),
                 std::out_of_range);
    try {
        KIVO::CreateNormal(pos, Indices{0, 1, 2, 1});
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "KIVO::CreateNormal(): ind[4] is outside an array of 4 elements");
    }
}

// The loops behind CreateNormal: same bits as each other and as triangle-by-
// triangle CalcNormal, on meshes that mix valid groups, vertices at the very
// end of pos, degenerate triangles and shared vertices.
TEST(NormalLoops, MatchCalcNormalTriangleByTriangle) {
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        const std::size_t vertices = 1 + random() % 40;
        Floats pos(3 * vertices + random() % 3);
        std::uniform_real_distribution<float> coordinate(-10, 10);
        for (float& p : pos)
            p = (random() % 10 == 0) ? 0.0f : coordinate(random);
        Indices ind(3 * (random() % 80)); // up to five blocks of the widest loop
        for (auto& k : ind)
            k = static_cast<std::uint16_t>(random() % vertices);
        Floats expected(pos.size());
        for (std::size_t i = 0; i < ind.size(); i += 3)
            KIVO::CalcNormal(pos, ind, static_cast<std::int32_t>(i), expected);
        for (const NamedLoop& loop : kLoops) {
            SCOPED_TRACE(loop.name);
            Floats nor(pos.size());
            loop.run(pos, ind, nor);
            ASSERT_TRUE(SameBits(nor, expected)) << "round " << round;
        }
        ASSERT_TRUE(SameBits(KIVO::CreateNormal(pos, ind), expected));
    }
}

// A grid of quads, two triangles each, row by row: neighbouring triangles
// share vertices, so the vector loops leave out stores that a later triangle
// of their group overwrites.
Indices GridIndices(std::uint16_t columns, std::uint16_t rows) {
    Indices ind;
    for (std::uint16_t j = 0; j + 1 < rows; ++j)
        for (std::uint16_t i = 0; i + 1 < columns; ++i) {
            const auto k = static_cast<std::uint16_t>(j * columns + i);
            const auto below = static_cast<std::uint16_t>(k + columns);
            ind.insert(ind.end(), {k, below, static_cast<std::uint16_t>(k + 1),
                                   static_cast<std::uint16_t>(k + 1), below,
                                   static_cast<std::uint16_t>(below + 1)});
        }
    return ind;
}

TEST(NormalLoops, SharedVerticesOfGridsAndStripsKeepTheLastNormal) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    Indices strip; // triangle t is t, t + 1, t + 2, every other one turned
    for (std::uint16_t t = 0; t < 40; ++t)
        strip.insert(strip.end(), {t, static_cast<std::uint16_t>(t + 1 + t % 2),
                                   static_cast<std::uint16_t>(t + 2 - t % 2)});
    for (const Indices& ind : {GridIndices(7, 5), GridIndices(2, 30), GridIndices(30, 2), strip}) {
        Floats pos(3 * 60);
        for (float& p : pos)
            p = coordinate(random);
        Floats expected(pos.size(), 5.0f);
        for (std::size_t i = 0; i < ind.size(); i += 3)
            KIVO::CalcNormal(pos, ind, static_cast<std::int32_t>(i), expected);
        for (const NamedLoop& loop : kLoops) {
            SCOPED_TRACE(loop.name);
            Floats nor(pos.size(), 5.0f);
            loop.run(pos, ind, nor);
            EXPECT_TRUE(SameBits(nor, expected)) << ind.size() / 3 << " triangles";
        }
    }
}

// A bad index in the middle of a long mesh: every triangle before it is stored
// and nothing after it, in every loop; the grid puts the same vertex in the
// groups either side of the bad one. The bad triangles lie in the first
// group or block of each loop, at the edges of later ones (where a run of
// good blocks ends) and in the tail after the last whole block.
TEST(NormalLoops, StopAtTheFirstBadTriangleWithEarlierStoresKept) {
    const std::size_t vertices = 50;
    Floats pos(3 * vertices);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    for (float& p : pos)
        p = coordinate(random);
    const Indices grid = GridIndices(10, 5);
    for (std::size_t bad :
         {0u, 4u, 5u, 8u, 13u, 14u, 16u, 20u, 31u, 32u, 47u, 48u, 63u, 64u, 70u}) {
        Indices ind(grid.begin(), grid.begin() + 3 * (bad < 24 ? 24 : 72));
        if (bad % 2 != 0)
            for (auto& k : ind)
                k = static_cast<std::uint16_t>(random() % vertices);
        ind[3 * bad + 1] = static_cast<std::uint16_t>(vertices); // one past the last vertex
        Floats expected(pos.size());
        for (std::size_t t = 0; t < bad; ++t)
            KIVO::CalcNormal(pos, ind, static_cast<std::int32_t>(3 * t), expected);
        for (const NamedLoop& loop : kLoops) {
            SCOPED_TRACE(loop.name);
            Floats nor(pos.size());
            EXPECT_THROW(loop.run(pos, ind, nor), std::out_of_range);
            EXPECT_TRUE(SameBits(nor, expected)) << "bad triangle " << bad;
        }
    }
}

// ---- 32-bit indices ----

using Indices32 = std::vector<std::uint32_t>;

Indices32 Widened(const Indices& ind) {
    return {ind.begin(), ind.end()};
}

TEST(CreateNormal, ThirtyTwoBitIndicesGiveTheSameNormalsAndErrors) {
    const Floats pos{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 9, 9, 9};
    const Indices ind{0, 1, 2, 0, 3, 1};
    EXPECT_EQ(KIVO::CreateNormal(pos, Widened(ind)), KIVO::CreateNormal(pos, ind));
    Floats nor(15, 5.0f), nor32(15, 5.0f);
    KIVO::CalcNormal(pos, ind, 3, nor);
    KIVO::CalcNormal(pos, Widened(ind), 3, nor32);
    EXPECT_EQ(nor32, nor);
    // An index far past 65535 is an error at that access, not a wrapped vertex.
    try {
        KIVO::CreateNormal(pos, Indices32{0, 1, 65536 + 2});
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "KIVO::CreateNormal(): pos[196614] is outside an array of 15 elements");
    }
    EXPECT_THROW(KIVO::CreateNormal(pos, Indices32{0, 1, 0xFFFFFFFFu}), std::out_of_range);
}

TEST(NormalLoops, ThirtyTwoBitLoopsMatchCalcNormalOnMeshesPast65536Vertices) {
    std::mt19937 random(6);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    const std::size_t vertices = 70000;
    Floats pos(3 * vertices);
    for (float& p : pos)
        p = coordinate(random);
    Indices32 ind(3 * 5000);
    for (std::size_t i = 0; i < ind.size(); ++i) // mostly near each other, some far apart
        ind[i] = static_cast<std::uint32_t>(i % 7 == 0 ? random() % vertices
                                                       : (vertices - 1 - i / 2) % vertices);
    ind.back() = static_cast<std::uint32_t>(vertices - 1); // the last vertex, not loadable wide
    Floats expected(pos.size());
    for (std::size_t i = 0; i < ind.size(); i += 3)
        KIVO::CalcNormal(pos, ind, static_cast<std::int32_t>(i), expected);
    using Loop32 =
        void (*)(std::span<const float>, std::span<const std::uint32_t>, std::span<float>);
    std::vector<std::pair<const char*, Loop32>> loops{
        {"portable", &kivo::detail::CreateNormalPortable}};
#if defined(__SSE2__)
    loops.push_back({"sse", &kivo::detail::CreateNormalSse});
    if (kivo::detail::CpuHas(kivo::detail::CpuFeature::Avx2))
        loops.push_back({"avx2", &kivo::detail::CreateNormalAvx2});
    if (kivo::detail::CpuHas(kivo::detail::CpuFeature::Avx512vl))
        loops.push_back({"avx512", &kivo::detail::CreateNormalAvx512});
#endif
    for (const auto& [name, run] : loops) {
        SCOPED_TRACE(name);
        Floats nor(pos.size());
        run(pos, ind, nor);
        EXPECT_TRUE(SameBits(nor, expected));
        // A bad index at triangle 3000: the stores before it stay, none after.
        Indices32 bad = ind;
        bad[3 * 3000 + 2] = static_cast<std::uint32_t>(vertices);
        Floats partial(pos.size());
        EXPECT_THROW(run(pos, bad, partial), std::out_of_range);
        Floats before(pos.size());
        for (std::size_t i = 0; i < 3 * 3000; i += 3)
            KIVO::CalcNormal(pos, bad, static_cast<std::int32_t>(i), before);
        EXPECT_TRUE(SameBits(partial, before));
    }
}

// ---- Large meshes over the worker threads ----

struct BigMesh {
    Floats pos;
    Indices32 ind;
};

// A grid of w x w vertices, its triangles `copies` times over, shuffled when
// `shuffled`: above the threshold of the worker threads.
BigMesh BigGrid(std::uint32_t w, int copies, bool shuffled) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(-1, 1);
    BigMesh m;
    for (std::uint32_t j = 0; j < w; ++j)
        for (std::uint32_t i = 0; i < w; ++i)
            m.pos.insert(m.pos.end(),
                         {static_cast<float>(i), height(random), static_cast<float>(j)});
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (int c = 0; c < copies; ++c)
        for (std::uint32_t j = 0; j + 1 < w; ++j)
            for (std::uint32_t i = 0; i + 1 < w; ++i) {
                const std::uint32_t k = j * w + i;
                triangles.push_back({k, k + w, k + 1});
                // Every 97th quad is flat on a line: NaN, later replaced or kept.
                triangles.push_back({k + 1, k + w, (k % 97 == 0) ? k + 1 : k + w + 1});
            }
    if (shuffled)
        std::shuffle(triangles.begin(), triangles.end(), random);
    for (const auto& t : triangles)
        m.ind.insert(m.ind.end(), t.begin(), t.end());
    return m;
}

Floats OneThread(const BigMesh& m) {
    Floats nor(m.pos.size());
    kivo::detail::CreateNormalPortable(m.pos, m.ind, nor);
    return nor;
}

// Threads{0} is one per hardware thread; 2 and 3 do not divide the mesh
// evenly; 64 asks for more threads than the mesh has parts.
constexpr unsigned kThreadCounts[] = {0, 2, 3, 8, 64};

TEST(CreateNormal, LargeMeshesOverThreadsKeepTheLastTriangleInIndexOrder) {
    for (const bool shuffled : {false, true})
        for (const int copies : {1, 3}) {
            SCOPED_TRACE(shuffled ? "shuffled" : "in order");
            const BigMesh m = BigGrid(370, copies, shuffled);
            const Floats expected = OneThread(m);
            EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind), expected));
            // The same mesh with 16-bit indices: the first 65536 vertices.
            Indices narrow;
            for (const std::uint32_t k : m.ind)
                narrow.push_back(static_cast<std::uint16_t>(k % 65536));
            Floats nor16(m.pos.size());
            kivo::detail::CreateNormalPortable(m.pos, narrow, nor16);
            for (const unsigned n : kThreadCounts) {
                SCOPED_TRACE(n);
                EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{n}), expected));
                EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, narrow, kivo::Threads{n}), nor16));
                kivo::ThreadTeam team(kivo::Threads{n});
                EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind, team), expected));
                EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, narrow, team), nor16));
            }
        }
}

// Each call has bitmaps of its own: a mesh with fewer vertices after a larger
// one (and after one that stopped at a bad index) does not see the marks of
// the earlier call.
TEST(CreateNormal, SmallerLargeMeshAfterALargerOneGivesTheSameBits) {
    BigMesh larger = BigGrid(420, 2, true);
    EXPECT_TRUE(
        SameBits(KIVO::CreateNormal(larger.pos, larger.ind, kivo::Threads{8}), OneThread(larger)));
    larger.ind[larger.ind.size() / 2] = static_cast<std::uint32_t>(larger.pos.size() / 3);
    EXPECT_THROW(KIVO::CreateNormal(larger.pos, larger.ind, kivo::Threads{8}), std::out_of_range);
    for (const bool shuffled : {false, true}) {
        const BigMesh m = BigGrid(300, 2, shuffled);
        EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{8}), OneThread(m)));
    }
}

TEST(CreateNormal, LargeMeshWithABadIndexStoresWhatOneThreadStoresThenThrows) {
    BigMesh m = BigGrid(370, 2, true);
    const std::size_t bad = m.ind.size() * 3 / 4 + 1; // in a late thread's stretch
    m.ind[bad] = static_cast<std::uint32_t>(m.pos.size() / 3);
    Floats expected(m.pos.size());
    EXPECT_THROW(kivo::detail::CreateNormalPortable(m.pos, m.ind, expected), std::out_of_range);
    // CreateNormal returns no array; the loop it falls back to is the one above.
    EXPECT_THROW(KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{8}), std::out_of_range);
    kivo::ThreadTeam team(kivo::Threads{8});
    EXPECT_THROW(KIVO::CreateNormal(m.pos, m.ind, team), std::out_of_range);
    Floats nor(m.pos.size());
    EXPECT_EQ(kivo::detail::CreateNormalParallel(std::span<const float>(m.pos),
                                                 std::span<const std::uint32_t>(m.ind),
                                                 std::span<float>(nor), 8),
              kivo::detail::ParallelScheme::NotSplit);
    EXPECT_EQ(nor, Floats(m.pos.size(), 0.0f)); // nothing stored before the fallback
    // Ragged: the parallel split declines, the one-thread loop throws.
    m.ind[bad] = 0;
    m.ind.push_back(0);
    EXPECT_THROW(KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{8}), std::out_of_range);
}

// A strip of triangles whose vertices follow their index order, as in meshes
// made row by row: triangle t names even vertices near 2 * (t / 2), up to
// `reach` further on (so the vertices between stay unused, also where the
// ranges of neighbouring stretches meet), with a degenerate triangle now and
// then. Four triangles in the second half reach `back` vertices behind the
// others (further than a stretch spans, so that some vertices lie in the
// ranges of three stretches). `spare` unused vertices follow the used ones.
BigMesh BandedStrip(std::size_t triangles, std::uint32_t reach, std::size_t back,
                    std::size_t spare) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> step(0, reach / 2);
    BigMesh m;
    std::uint32_t most = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        const auto base = static_cast<std::uint32_t>(t / 2 * 2);
        std::array<std::uint32_t, 3> v{base + 2 * step(random), base + 2 * step(random),
                                       base + 2 * step(random)};
        if (t % 1009 == 0)
            v[2] = v[0]; // degenerate: NaN, replaced or kept
        if (back != 0 && t > triangles / 2 && t % (triangles / 8) == 7)
            v[1] = static_cast<std::uint32_t>(base - back);
        for (const std::uint32_t k : v)
            most = std::max(most, k);
        m.ind.insert(m.ind.end(), v.begin(), v.end());
    }
    std::uniform_real_distribution<float> coordinate(-4, 4);
    m.pos.resize(3 * (most + 1 + spare));
    for (float& x : m.pos)
        x = coordinate(random);
    return m;
}

using kivo::detail::ParallelScheme;

ParallelScheme Parallel(const BigMesh& m, Floats& nor, std::size_t threads) {
    return kivo::detail::CreateNormalParallel(std::span<const float>(m.pos),
                                              std::span<const std::uint32_t>(m.ind),
                                              std::span<float>(nor), threads);
}

// Meshes in vertex order share few vertices between stretches: each stretch
// stores those into slots of its own, and the last stretch's slot wins.
TEST(CreateNormal, MeshesInVertexOrderSplitIntoBandsGiveTheBitsOfOneThread) {
    constexpr std::size_t kPart = kivo::detail::kTeamSplit.banded;
    struct Case {
        const char* name;
        BigMesh mesh;
    };
    const Case cases[] = {
        {"grid in row order", BigGrid(370, 1, false)},
        {"strip, short reach", BandedStrip(4 * kPart + 17, 40, 0, 0)},
        {"strip, reach over a stretch", BandedStrip(8 * kPart, 3000, 0, 400000)},
        {"strip, three stretches share vertices", BandedStrip(8 * kPart + 5, 200, 20000, 800000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Floats expected = OneThread(c.mesh);
        for (const std::size_t n : {2u, 3u, 4u, 8u, 64u}) {
            SCOPED_TRACE(n);
            Floats nor(c.mesh.pos.size());
            EXPECT_EQ(Parallel(c.mesh, nor, n), ParallelScheme::Banded);
            EXPECT_TRUE(SameBits(nor, expected));
            EXPECT_TRUE(SameBits(
                KIVO::CreateNormal(c.mesh.pos, c.mesh.ind, kivo::Threads{static_cast<unsigned>(n)}),
                expected));
            kivo::ThreadTeam team(kivo::Threads{static_cast<unsigned>(n)});
            EXPECT_TRUE(SameBits(KIVO::CreateNormal(c.mesh.pos, c.mesh.ind, team), expected));
        }
    }
    // Scattered triangles share most vertices: the bitmaps, the same bits,
    // from four parts of kTeamSplit.scattered (545k triangles: four
    // parts whatever the thread count above four; 272k: not split).
    for (const int copies : {1, 2}) {
        SCOPED_TRACE(copies);
        const BigMesh shuffled = BigGrid(370, copies, true);
        const Floats expected = OneThread(shuffled);
        for (const std::size_t n : {3u, 4u, 8u}) {
            SCOPED_TRACE(n);
            Floats nor(shuffled.pos.size());
            EXPECT_EQ(Parallel(shuffled, nor, n),
                      copies == 2 && n >= 4 ? ParallelScheme::Bitmaps : ParallelScheme::NotSplit);
            EXPECT_TRUE(SameBits(KIVO::CreateNormal(shuffled.pos, shuffled.ind,
                                                    kivo::Threads{static_cast<unsigned>(n)}),
                                 expected));
        }
    }
}

// Two parts of kTeamSplit.banded triangles are the least that a split takes;
// a mesh one triangle short, or with fewer triangles than threads, stays on
// the calling thread.
TEST(CreateNormal, MeshesTooSmallToSplitStayOnTheCallingThread) {
    constexpr std::size_t kPart = kivo::detail::kTeamSplit.banded;
    for (const std::size_t triangles : {std::size_t{1}, 2 * kPart - 1, 2 * kPart}) {
        SCOPED_TRACE(triangles);
        const BigMesh m = BandedStrip(triangles, 20, 0, 0);
        const Floats expected = OneThread(m);
        for (const std::size_t n : {2u, 8u, 1000u}) {
            Floats nor(m.pos.size());
            EXPECT_EQ(Parallel(m, nor, n),
                      triangles >= 2 * kPart ? ParallelScheme::Banded : ParallelScheme::NotSplit);
            if (triangles >= 2 * kPart) {
                EXPECT_TRUE(SameBits(nor, expected));
            }
            EXPECT_TRUE(
                SameBits(KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{static_cast<unsigned>(n)}),
                         expected));
        }
    }
}

using kivo::testing::ProcessThreads;

namespace {

// The most threads the process had while `calls` ran `times` times, counted
// by a watcher thread of its own (which the count includes).
template <class Calls>
std::size_t MostThreadsWhile(int times, const Calls& calls) {
    std::size_t most = 0;
    std::atomic<bool> running{true};
    std::thread watcher([&] {
        while (running.load())
            most = std::max(most, ProcessThreads());
    });
    for (int i = 0; i < times; ++i)
        calls();
    running.store(false);
    watcher.join();
    return most;
}

} // namespace

// The form without a thread count stays on the calling thread and reads no
// environment variable (KIVO_THREADS once chose a pool's size); the form with
// one joins its threads before it returns. This test runs in a process of
// its own.
TEST(CreateNormal, OnlyTheThreadsFormStartsThreadsAndItLeavesNoneBehind) {
    ASSERT_TRUE(kivo::testing::SetEnvironment("KIVO_THREADS", "3"));
    // A sanitizer's helper thread starts with the process's first thread.
    std::thread([] {}).join();
    const std::size_t before = ProcessThreads();
    if (before == 0)
        GTEST_SKIP() << "the system does not count this process's threads";
    const BigMesh m = BigGrid(370, 3, true); // 817k triangles: eight parts on started threads
    const Floats expected = OneThread(m);
    EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind), expected));
    EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind),
                         KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{1})));
    EXPECT_EQ(ProcessThreads(), before);
    // While a threads call runs, more threads exist; after it, none are left.
    const std::size_t most = MostThreadsWhile(20, [&] {
        EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{8}), expected));
    });
    EXPECT_GT(most, before + 1); // the watcher and at least one worker
    EXPECT_EQ(ProcessThreads(), before);
}

// Threads started for the call cost more than they save below
// kStartedSplit.leastTriangles (in vertex order) and below eight parts of a
// scattered mesh: such a call stays on the calling thread, where a team's
// call of the same mesh splits.
TEST(CreateNormal, StartedThreadsOnlyForAMeshLargeEnoughToPayForThem) {
    std::thread([] {}).join();
    if (ProcessThreads() == 0)
        GTEST_SKIP() << "the system does not count this process's threads";
    constexpr std::size_t kLeast = kivo::detail::kStartedSplit.leastTriangles;
    const struct {
        const char* name;
        BigMesh mesh;
        unsigned threads;
        bool starts;
    } cases[] = {
        {"in vertex order, one triangle short", BandedStrip(kLeast - 1, 20, 0, 0), 8, false},
        {"in vertex order, just large enough", BandedStrip(kLeast, 20, 0, 0), 8, true},
        {"in vertex order, just large enough, two threads", BandedStrip(kLeast, 20, 0, 0), 2, true},
        {"scattered, four threads", BigGrid(370, 3, true), 4, false},
        {"scattered, eight threads", BigGrid(370, 3, true), 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Floats expected = OneThread(c.mesh);
        const std::size_t alone = MostThreadsWhile(5, [&] {
            EXPECT_TRUE(SameBits(KIVO::CreateNormal(c.mesh.pos, c.mesh.ind), expected));
        });
        const std::size_t threaded = MostThreadsWhile(5, [&] {
            EXPECT_TRUE(SameBits(
                KIVO::CreateNormal(c.mesh.pos, c.mesh.ind, kivo::Threads{c.threads}), expected));
        });
        if (c.starts)
            EXPECT_GT(threaded, alone);
        else
            EXPECT_LE(threaded, alone);
    }
}

// A team's threads live as long as the team: its calls start none, and its
// destructor joins them.
TEST(CreateNormal, ATeamKeepsItsThreadsForItsLifeAndStartsNoneInACall) {
    std::thread([] {}).join();
    const std::size_t before = ProcessThreads();
    if (before == 0)
        GTEST_SKIP() << "the system does not count this process's threads";
    const BigMesh m = BigGrid(370, 2, false);
    const Floats expected = OneThread(m);
    {
        kivo::ThreadTeam team(kivo::Threads{4});
        ASSERT_EQ(team.Size(), 4u);
        EXPECT_EQ(ProcessThreads(), before + 3);
        const std::size_t most = MostThreadsWhile(20, [&] {
            EXPECT_TRUE(SameBits(KIVO::CreateNormal(m.pos, m.ind, team), expected));
            EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind, team),
                                 KIVO::CreateSmoothNormal(m.pos, m.ind)));
        });
        EXPECT_EQ(most, before + 4); // the team's three and the watcher, no more
    }
    EXPECT_EQ(ProcessThreads(), before);
}

// Calls on one team from several threads take turns; each gets its own
// mesh's bits.
TEST(CreateNormal, ATeamSharedByThreadsGivesEachCallItsOwnBits) {
    const BigMesh grid = BigGrid(370, 2, false), shuffled = BigGrid(370, 2, true);
    const Floats gridBits = OneThread(grid), shuffledBits = OneThread(shuffled);
    kivo::ThreadTeam team(kivo::Threads{4});
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&, c] {
            const BigMesh& m = c % 2 == 0 ? grid : shuffled;
            const Floats& bits = c % 2 == 0 ? gridBits : shuffledBits;
            for (int i = 0; i < 5; ++i)
                if (!SameBits(KIVO::CreateNormal(m.pos, m.ind, team), bits))
                    wrong.fetch_add(1);
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- Smooth normals ----

TEST(CreateSmoothNormal, AreaWeightedUnitSumsDegenerateFacesAddNothing) {
    // Vertex 0 is shared by a big face in the plane z = 0 (area 8) and a small
    // one in x = 0 (area 0.5): its normal is (1, 0, 16) normalised.
    const Floats pos{0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, -1, 0, 1, 0, 7, 7, 7, 1, 1, 1, 2, 2, 2};
    const Indices ind{0, 1, 2, 0, 3, 4, 0, 6, 7}; // the last face is degenerate
    const Floats nor = KIVO::CreateSmoothNormal(pos, ind);
    const float length = std::sqrt(16.0f * 16.0f + 1.0f);
    EXPECT_FLOAT_EQ(nor[0], 1.0f / length);
    EXPECT_FLOAT_EQ(nor[2], 16.0f / length);
    EXPECT_EQ(nor[1], 0.0f);
    EXPECT_EQ((Floats{nor[3], nor[4], nor[5]}), (Floats{0, 0, 1}));
    EXPECT_EQ((Floats{nor[9], nor[10], nor[11]}), (Floats{1, 0, 0}));
    EXPECT_EQ((Floats{nor[15], nor[16], nor[17]}), (Floats{0, 0, 0})); // unused
    EXPECT_EQ((Floats{nor[18], nor[19], nor[20]}), (Floats{0, 0, 0})); // only the degenerate face
    EXPECT_EQ(KIVO::CreateSmoothNormal(pos, Widened(ind)), nor);
    EXPECT_EQ(KIVO::CreateSmoothNormal(Floats{1, 2, 3, 4}, Indices{}), Floats(4, 0.0f));
}

TEST(CreateSmoothNormal, RefusesARaggedIndexListOrAnIndexPastThePositions) {
    const Floats pos{0, 0, 0, 1, 0, 0, 0, 1, 0};
    try {
        KIVO::CreateSmoothNormal(pos, Indices{0, 1, 2, 0});
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "KIVO::CreateSmoothNormal(): ind[4] is outside an array of 4 elements");
    }
    try {
        KIVO::CreateSmoothNormal(pos, Indices32{0, 1, 3});
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "KIVO::CreateSmoothNormal(): pos[9] is outside an array of 9 elements");
    }
}

// A UV sphere of 14 rings and 28 segments with one vertex at each pole and
// none doubled at the seam: smooth normals lie within 1.5 degrees of the true
// ones on average, the last-triangle normals about 8 degrees off.
TEST(CreateSmoothNormal, UvSphereMeanAngleToTheTrueNormalsWithinOneAndAHalfDegrees) {
    constexpr int rings = 14, segments = 28;
    const double pi = 3.14159265358979323846;
    Floats pos{0, 1, 0};
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double theta = pi * r / rings, phi = 2 * pi * s / segments;
            pos.insert(pos.end(), {static_cast<float>(std::sin(theta) * std::cos(phi)),
                                   static_cast<float>(std::cos(theta)),
                                   static_cast<float>(std::sin(theta) * std::sin(phi))});
        }
    pos.insert(pos.end(), {0, -1, 0});
    const auto south = static_cast<std::uint16_t>(pos.size() / 3 - 1);
    // Vertex s of ring r (1 .. rings - 1); ring 0 and ring `rings` are the poles.
    const auto at = [&](int r, int s) {
        return r == 0       ? std::uint16_t{0}
               : r == rings ? south
                            : static_cast<std::uint16_t>(1 + (r - 1) * segments + s % segments);
    };
    Indices ind; // counter-clockwise seen from outside
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            if (r != 0)
                ind.insert(ind.end(), {at(r, s), at(r, s + 1), at(r + 1, s)});
            if (r != rings - 1)
                ind.insert(ind.end(), {at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
        }
    const auto meanAngle = [&](const Floats& nor) {
        double sum = 0;
        for (std::size_t k = 0; k < pos.size(); k += 3) {
            const double dot = pos[k] * nor[k] + pos[k + 1] * nor[k + 1] + pos[k + 2] * nor[k + 2];
            sum += std::acos(std::clamp(dot, -1.0, 1.0)) * 180 / pi;
        }
        return sum / static_cast<double>(pos.size() / 3);
    };
    const double smooth = meanAngle(KIVO::CreateSmoothNormal(pos, ind));
    const double last = meanAngle(KIVO::CreateNormal(pos, ind));
    EXPECT_LE(smooth, 1.5);
    EXPECT_GT(last, 5 * smooth);
    std::printf("UV sphere %d x %d, mean angle: smooth %.2f, last triangle %.2f degrees\n", rings,
                segments, smooth, last);
}

// Every vertex sums its faces in index order on whichever thread owns it: the
// same bits as one thread, for meshes in order and shuffled, with repeated
// triangles and degenerate ones; and the same error for a bad index or a
// ragged list, whichever thread's stretch holds it.
TEST(CreateSmoothNormal, OverThreadsTheSameBitsAndErrors) {
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "shuffled" : "in order");
        const BigMesh m = BigGrid(370, 2, shuffled);
        const Floats expected = KIVO::CreateSmoothNormal(m.pos, m.ind);
        for (const unsigned n : kThreadCounts) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(
                SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{n}), expected));
            kivo::ThreadTeam team(kivo::Threads{n});
            EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind, team), expected));
        }
    }
    BigMesh m = BigGrid(370, 2, true);
    const auto message = [&](const auto& call) {
        try {
            call();
        } catch (const std::out_of_range& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Two bad indices in different stretches: the earlier one is reported.
    m.ind[m.ind.size() * 3 / 4] = static_cast<std::uint32_t>(m.pos.size() / 3 + 5);
    m.ind[m.ind.size() / 3] = static_cast<std::uint32_t>(m.pos.size() / 3 + 1);
    const std::string serial = message([&] { KIVO::CreateSmoothNormal(m.pos, m.ind); });
    EXPECT_NE(serial, "no error");
    EXPECT_EQ(message([&] { KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{8}); }), serial);
    kivo::ThreadTeam team(kivo::Threads{8});
    EXPECT_EQ(message([&] { KIVO::CreateSmoothNormal(m.pos, m.ind, team); }), serial);
    m.ind[m.ind.size() * 3 / 4] = 0;
    m.ind[m.ind.size() / 3] = 0;
    m.ind.push_back(0);
    EXPECT_EQ(message([&] { KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{8}); }),
              message([&] { KIVO::CreateSmoothNormal(m.pos, m.ind); }));
}

// The parallel form starts threads only for a mesh it splits: two parts of
// 65,536 triangles at least; one triangle fewer stays on the calling thread.
// Both give the one-thread bits. (The most threads seen while the one-thread
// form runs is the baseline: under Wine the system may add one of its own.)
TEST(CreateSmoothNormal, ThreadsStartOnlyForAMeshLargeEnoughToSplit) {
    std::thread([] {}).join();
    if (ProcessThreads() == 0)
        GTEST_SKIP() << "the system does not count this process's threads";
    for (const std::size_t triangles : {std::size_t{2 * 65536 - 1}, std::size_t{2 * 65536}}) {
        SCOPED_TRACE(triangles);
        const BigMesh m = BandedStrip(triangles, 20, 0, 0);
        const Floats expected = KIVO::CreateSmoothNormal(m.pos, m.ind);
        const std::size_t alone = MostThreadsWhile(
            20, [&] { EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind), expected)); });
        const std::size_t threaded = MostThreadsWhile(20, [&] {
            EXPECT_TRUE(
                SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{4}), expected));
        });
        if (triangles < 2 * 65536)
            EXPECT_LE(threaded, alone);
        else
            EXPECT_GT(threaded, alone);
    }
}

namespace {

// The plain loop of the smooth normals: sums in index order, then each sum
// over its length, (0, 0, 0) where the length is not above 0.
template <class I>
Floats PlainSmooth(const Floats& pos, const std::vector<I>& ind) {
    Floats n(pos.size());
    const auto at = [&](std::size_t k) {
        return kivo::Vector3{pos[3 * k], pos[3 * k + 1], pos[3 * k + 2]};
    };
    for (std::size_t i = 0; i + 2 < ind.size(); i += 3) {
        const kivo::Vector3 p1 = at(ind[i + 1]);
        const kivo::Vector3 face = kivo::Vector3::Cross(at(ind[i + 2]) - p1, at(ind[i]) - p1);
        for (std::size_t v = 0; v < 3; ++v) {
            const std::size_t k = ind[i + v];
            n[3 * k] += face.X;
            n[3 * k + 1] += face.Y;
            n[3 * k + 2] += face.Z;
        }
    }
    for (std::size_t k = 0; k < pos.size() / 3; ++k) {
        const kivo::Vector3 sum = kivo::Vector3{n[3 * k], n[3 * k + 1], n[3 * k + 2]};
        const float length = sum.Length();
        for (int c = 0; c < 3; ++c)
            n[3 * k + c] = length > 0 ? n[3 * k + c] / length : 0.0f;
    }
    return n;
}

} // namespace

// The vector sums and normalisation against the plain loop: meshes in order
// and shuffled (with triangles that name a corner twice), the last vertex
// (which cannot be loaded four floats wide), a ragged position tail, an
// infinite coordinate (a NaN sum, so 0), 16-bit indices, meshes too large
// for the caches; and the first bad index named wherever it lies.
TEST(CreateSmoothNormal, OneThreadMatchesThePlainLoopBitForBit) {
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "shuffled" : "in order");
        BigMesh m = BigGrid(130, 1, shuffled);
        m.pos[3 * 77 + 1] = std::numeric_limits<float>::infinity();
        m.ind.insert(m.ind.end(), {0, static_cast<std::uint32_t>(m.pos.size() / 3 - 1), 1});
        m.pos.push_back(0.5f); // a ragged tail
        EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind), PlainSmooth(m.pos, m.ind)));
        Indices narrow;
        for (const std::uint32_t k : m.ind)
            narrow.push_back(static_cast<std::uint16_t>(k));
        EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, narrow), PlainSmooth(m.pos, narrow)));
    }
    // Vertex counts that leave every tail of the eight- and four-wide
    // normalisation (8k + 7: one group of four and three alone).
    for (const std::size_t unused : {std::size_t{1}, std::size_t{7}, std::size_t{11}}) {
        BigMesh m = BigGrid(24, 1, true);
        for (std::size_t v = 0; v < unused; ++v)
            m.pos.insert(m.pos.end(), {1, 2, 3});
        EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(m.pos, m.ind), PlainSmooth(m.pos, m.ind)));
    }
    // Meshes with more positions and sums than the caches hold: they are
    // fetched ahead, the adds the same.
    for (const bool shuffled : {false, true}) {
        const BigMesh large = BigGrid(600, 1, shuffled);
        EXPECT_TRUE(SameBits(KIVO::CreateSmoothNormal(large.pos, large.ind),
                             PlainSmooth(large.pos, large.ind)));
    }
    const BigMesh m = BigGrid(40, 1, true);
    const std::size_t vertices = m.pos.size() / 3;
    for (const std::size_t at : {std::size_t{0}, std::size_t{13}, m.ind.size() - 1}) {
        SCOPED_TRACE(at);
        Indices32 bad = m.ind;
        bad[at] = static_cast<std::uint32_t>(vertices + 2);
        if (at + 1 < bad.size())
            bad[at + 1] = static_cast<std::uint32_t>(vertices + 9); // later: not named
        try {
            KIVO::CreateSmoothNormal(m.pos, bad);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(3 * (vertices + 2))),
                      std::string::npos)
                << e.what();
        }
    }
}
