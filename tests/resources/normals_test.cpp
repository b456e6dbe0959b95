// CalcNormal and CreateNormal of KIVO, and the two triangle loops behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"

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

// Every loop this processor can run (AVX2 only where it has it).
std::vector<NamedLoop> Loops() {
    std::vector<NamedLoop> loops{{"portable", &kivo::detail::CreateNormalPortable}};
#if defined(__SSE2__)
    loops.push_back({"sse", &kivo::detail::CreateNormalSse});
    if (kivo::detail::HasAvx2())
        loops.push_back({"avx2", &kivo::detail::CreateNormalAvx2});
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
        Indices ind(3 * (random() % 30));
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
// groups either side of the bad one.
TEST(NormalLoops, StopAtTheFirstBadTriangleWithEarlierStoresKept) {
    const std::size_t vertices = 50;
    Floats pos(3 * vertices);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    for (float& p : pos)
        p = coordinate(random);
    const Indices grid = GridIndices(10, 5);
    for (std::size_t bad : {0u, 4u, 5u, 8u, 13u, 14u, 16u, 20u}) {
        Indices ind(grid.begin(), grid.begin() + 3 * 24);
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
