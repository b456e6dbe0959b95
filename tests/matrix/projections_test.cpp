// LookAt, Ortho and Perspective of KIVO.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "MatrixTesting.hpp"
#include "kivo/Numerics.hpp"

using kivo::KIVO;
using kivo::testing::Marked;
using kivo::testing::Matrix;
using kivo::testing::Near;

TEST(LookAt, ValuesOfTheViewMatrix) {
    EXPECT_EQ(KIVO::LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0),
              (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
    EXPECT_TRUE(
        Near(KIVO::LookAt(3, 4, 5, 1, 1, 1, 0, 1, 0),
             Matrix{0.894427f, -0.249136f, 0.371391f, 0, 0, 0.830455f, 0.557086f, 0, -0.447214f,
                    -0.498273f, 0.742781f, 0, -0.447214f, -0.0830455f, -7.05642f, 1},
             1e-5f));
    // up needs neither unit length nor a right angle to the view direction.
    EXPECT_TRUE(Near(KIVO::LookAt(0, 0, 5, 0, 0, 0, 0, 7, 3),
                     KIVO::LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0), 1e-6f));
}

TEST(LookAt, EyeAtTheCenterGivesNaNAxes) {
    const Matrix m = KIVO::LookAt(1, 2, 3, 1, 2, 3, 0, 1, 0);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        if (i == 3 || i == 7 || i == 11)
            EXPECT_EQ(m[i], 0);
        else if (i == 15)
            EXPECT_EQ(m[i], 1);
        else
            EXPECT_TRUE(std::isnan(m[i]));
    }
}

TEST(Ortho, DepthMapsToZeroOne) {
    EXPECT_EQ(KIVO::Ortho(-1, 1, -1, 1, -1, 1),
              (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0.5f, 1}));
    EXPECT_TRUE(Near(
        KIVO::Ortho(0, 640, 480, 0, -1, 1),
        Matrix{0.003125f, 0, 0, 0, 0, -0.004166667f, 0, 0, 0, 0, -0.5f, 0, -1, 1, 0.5f, 1}, 1e-9f));
    const Matrix flat = KIVO::Ortho(1, 1, 0, 1, 0, 1);
    EXPECT_TRUE(std::isinf(flat[0]));
    EXPECT_TRUE(std::isnan(flat[12]) || std::isinf(flat[12]));
}

TEST(Perspective, Values) {
    EXPECT_TRUE(Near(KIVO::Perspective(90, 1, 1, 10),
                     Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.111111f, -1, 0, 0, -1.111111f, 0},
                     1e-6f));
    EXPECT_TRUE(Near(
        KIVO::Perspective(45, 4.0f / 3, 0.1f, 100),
        Matrix{1.810660f, 0, 0, 0, 0, 2.414213f, 0, 0, 0, 0, -1.001001f, -1, 0, 0, -0.1001001f, 0},
        2e-6f));
    const Matrix m = KIVO::Perspective(60, 2, 1, 10);
    EXPECT_NEAR(m[5], 1.73205f, 1e-5f);
    EXPECT_EQ(m[0], m[5] / 2);
    // Element 10 is zFar / (zNear - zFar), element 14 zNear * zFar / (zNear - zFar).
    const Matrix p = KIVO::Perspective(30, 1.5f, 0.3f, 7);
    EXPECT_EQ(p[10], 7 / (0.3f - 7));
    EXPECT_EQ(p[14], 0.3f * 7 / (0.3f - 7));
    EXPECT_EQ(p[0], p[5] / 1.5f);
    // aspect is not tested.
    EXPECT_TRUE(std::isinf(KIVO::Perspective(45, 0, 1, 2)[0]));
    EXPECT_LT(KIVO::Perspective(45, -1, 1, 2)[0], 0);
}

// fovy goes to radians in double with the single-precision pi and one final
// rounding: 45 degrees is 0.7853982 and 90 degrees 1.5707964.
TEST(Perspective, FovyConversionUsesSinglePrecisionPiInDouble) {
    const double pi = static_cast<double>(3.14159265358979323846f);
    for (float fovy : {45.0f, 90.0f, 1.0f, 37.5f, 120.25f, 179.99998f, 1e-3f}) {
        SCOPED_TRACE(fovy);
        const float angle = static_cast<float>(static_cast<double>(fovy) * pi / 180.0);
        const Matrix m = KIVO::Perspective(fovy, 1, 1, 2);
        EXPECT_EQ(m[5], static_cast<float>(1.0 / std::tan(0.5 * angle)));
    }
    EXPECT_EQ(static_cast<float>(45.0 * pi / 180.0), 0.7853982f);
    EXPECT_EQ(static_cast<float>(90.0 * pi / 180.0), 1.5707964f);
    // The double-precision pi and single-precision arithmetic both give
    // 0.10035643 for 5.75 degrees; the rule gives 0.100356437.
    const auto tangentRow = [](float angle) {
        return static_cast<float>(1.0 / std::tan(0.5 * static_cast<double>(angle)));
    };
    EXPECT_EQ(KIVO::Perspective(5.75f, 1, 1, 2)[5], tangentRow(0.100356437f));
    EXPECT_NE(tangentRow(0.100356437f), tangentRow(0.10035643f));
    EXPECT_NO_THROW(KIVO::Perspective(179.99998f, 1, 1, 2));
}

// The conversion takes a shortcut where it can prove the result the same; the
// bits match the double division for every kind of float, the angles exactly
// halfway between two floats (63 degrees and its kin) included.
TEST(Perspective, FovyConversionMatchesTheDoubleDivisionBitForBit) {
    const double pi = static_cast<double>(3.14159265358979323846f);
    const auto literal = [&](float fovy) {
        return static_cast<float>(static_cast<double>(fovy) * pi / 180.0);
    };
    const auto same = [](float a, float b) {
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    };
    // 3 * s degrees for odd s in 21..37 is exactly halfway: s * 878453 (pi
    // without its factor 15) has 25 bits.
    const double halfway = 63.0 * pi / 180.0;
    const float rounded = static_cast<float>(halfway);
    ASSERT_EQ(2 * std::fabs(static_cast<double>(rounded) - halfway),
              static_cast<double>(std::nextafter(rounded, INFINITY)) - rounded);
    std::vector<float> inputs = {0.0f,
                                 -0.0f,
                                 INFINITY,
                                 -INFINITY,
                                 NAN,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 179.99998f,
                                 45,
                                 90};
    for (int s = 21; s <= 37; s += 2)
        for (const float scale : {1.0f, 0.5f, 2.0f, 1.0f / 64, -1.0f})
            inputs.push_back(static_cast<float>(3 * s) * scale);
    for (float f = 1e-3f; f < 400; f = std::nextafter(f, INFINITY) + f * 1e-5f)
        inputs.push_back(f);
    std::mt19937 random(7);
    for (int n = 0; n < 200000; ++n) {
        const std::uint32_t bits = random();
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        inputs.push_back(f);
    }
    for (const float fovy : inputs)
        ASSERT_TRUE(same(kivo::detail::DegreesToRadians(fovy), literal(fovy))) << fovy;
}

TEST(Perspective, RefusalsNameTheArgumentAndLeaveDstUntouched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fovy, zNear, zFar;
        const char* name;
    };
    for (const Case& c :
         {Case{0, 1, 10, "fovy"}, Case{180, 1, 10, "fovy"}, Case{-10, 1, 10, "fovy"},
          Case{400, 1, 10, "fovy"}, Case{nan, 1, 10, "fovy"}, Case{45, 0, 10, "zNear"},
          Case{45, -1, 10, "zNear"}, Case{45, 1, 0, "zFar"}, Case{45, 10, 10, "zNear"},
          Case{45, 11, 10, "zNear"}, Case{45, nan, 10, "zNear"}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> dst = Marked(16);
        try {
            KIVO::Perspective(c.fovy, 1, c.zNear, c.zFar, dst);
            ADD_FAILURE() << "accepted " << c.fovy << ", " << c.zNear << ", " << c.zFar;
        } catch (const std::out_of_range& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("KIVO::Perspective(): ", 0), 0u) << what;
            EXPECT_NE(what.find(c.name), std::string::npos) << what;
        }
        EXPECT_EQ(dst, Marked(16));
        EXPECT_THROW(KIVO::Perspective(c.fovy, 1, c.zNear, c.zFar), std::out_of_range);
    }
    // Refused arguments come before a short dst is written.
    std::vector<float> shorter = Marked(4);
    EXPECT_THROW(KIVO::Perspective(0, 1, 1, 2, shorter), std::out_of_range);
    EXPECT_EQ(shorter, Marked(4));
}

// Element 5 is 1 / tan(angle / 2) within one float ulp of the exact value,
// over the whole accepted range of fovy.
TEST(Perspective, CotangentIsAccurateToAnUlp) {
    const double pi = static_cast<double>(3.14159265358979323846f);
    int worst = 0;
    for (float fovy = 1e-3f; fovy < 180; fovy = fovy * 1.0001f + 1e-4f) {
        const float angle = static_cast<float>(static_cast<double>(fovy) * pi / 180.0);
        const long double exact = 1.0L / std::tan(0.5L * static_cast<long double>(angle));
        const float got = KIVO::Perspective(fovy, 1, 1, 2)[5];
        const float nearest = static_cast<float>(exact);
        int ulps = 0;
        for (float f = std::min(got, nearest); f < std::max(got, nearest);
             f = std::nextafter(f, INFINITY))
            ++ulps;
        worst = std::max(worst, ulps);
    }
    EXPECT_LE(worst, 1);
    EXPECT_TRUE(std::isfinite(KIVO::Perspective(179.99998f, 1, 1, 2)[5]));
    EXPECT_GT(KIVO::Perspective(179.99998f, 1, 1, 2)[5], 0);
}
