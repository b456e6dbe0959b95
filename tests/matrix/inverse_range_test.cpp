// Inverse at the edges of the float range and at exact singularity: matrices
// whose entries span many orders of magnitude, exactly singular integer
// matrices, and scaled random matrices against a long-double reference.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "MatrixTesting.hpp"
#include "kivo/Numerics.hpp"

using kivo::KIVO;
using kivo::Matrix4x4;
using kivo::testing::Elements;
using kivo::testing::ExactInverse;
using kivo::testing::Matrix;

namespace {

bool IsNormal(long double x) {
    const long double magnitude = std::fabs(x);
    return magnitude >= FLT_MIN && magnitude <= FLT_MAX;
}

// Units in the last place between a float and the exact value.
double Ulps(float value, long double exact) {
    const float nearest = static_cast<float>(exact);
    const float ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return static_cast<double>(std::fabs(static_cast<long double>(value) - exact) / ulp);
}

// Both public forms, so that each is checked: Inverse and Matrix4x4::Invert.
struct Inverted {
    Matrix inverse;
    Matrix invert;
    bool invertible;
};

Inverted InvertBoth(const Matrix& m) {
    Inverted r;
    r.inverse = KIVO::Inverse(m);
    Matrix4x4 result;
    r.invertible = Matrix4x4::Invert(KIVO::CreateMatrix4x4(m), result);
    r.invert = Elements(result);
    return r;
}

} // namespace

// diag(a, a, a, b) for a and b over the whole float range, every third power
// of ten and the powers of two between: wherever 1/a and 1/b are normal floats,
// both forms give them to within the four ulps of any scaling and report
// success.
TEST(InverseRange, MixedScaleDiagonalsInvertWherever1OverEntryIsNormal) {
    std::vector<float> scales;
    for (int e = -45; e <= 38; ++e)
        scales.push_back(std::pow(10.0f, static_cast<float>(e)));
    for (int e = -149; e <= 127; e += 7)
        scales.push_back(std::ldexp(1.0f, e) * 1.375f);
    int checked = 0, wrong = 0;
    for (float a : scales) {
        for (float b : scales) {
            if (!(a > 0 && b > 0 && std::isfinite(a) && std::isfinite(b)))
                continue;
            const long double ia = 1.0L / a, ib = 1.0L / b;
            if (!IsNormal(ia) || !IsNormal(ib))
                continue;
            ++checked;
            const Matrix m{a, 0, 0, 0, 0, a, 0, 0, 0, 0, a, 0, 0, 0, 0, b};
            const Inverted r = InvertBoth(m);
            bool ok = r.invertible;
            for (const Matrix* x : {&r.inverse, &r.invert}) {
                for (int i = 0; i < 16; ++i) {
                    const long double exact = i == 15 ? ib : (i % 5 == 0 ? ia : 0.0L);
                    if (exact == 0 ? (*x)[i] != 0 : !(Ulps((*x)[i], exact) <= 4.0))
                        ok = false;
                }
            }
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << "diag(" << a << ", " << a << ", " << a << ", " << b
                              << "): element 15 " << r.inverse[15] << ", element 0 " << r.inverse[0]
                              << ", Invert " << r.invertible;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    EXPECT_GT(checked, 3000);
}

// Integer matrices with one row a combination of others are singular in exact
// arithmetic, though their float determinant by cofactors is rounding noise
// (the products pass 2^24): Invert says false and both forms give NaN.
TEST(InverseRange, ExactlySingularIntegerMatricesAreRefused) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> entry(-4100, 4100);
    for (int n = 0; n < 2000; ++n) {
        Matrix m;
        for (float& e : m)
            e = static_cast<float>(entry(random));
        // Row `target` = row p + row q (or p - q, or 2p): exact in float.
        const int target = n % 4, p = (target + 1 + n / 4 % 3) % 4,
                  q = (p + 1) % 4 == target ? (p + 2) % 4 : (p + 1) % 4;
        for (int j = 0; j < 4; ++j) {
            const float a = m[4 * p + j], b = m[4 * q + j];
            m[4 * target + j] = n % 3 == 0 ? a + b : n % 3 == 1 ? a - b : 2 * a;
        }
        if (n % 5 == 0) { // and as columns
            Matrix t;
            for (int i = 0; i < 16; ++i)
                t[i] = m[4 * (i % 4) + i / 4];
            m = t;
        }
        const Inverted r = InvertBoth(m);
        ASSERT_FALSE(r.invertible) << "case " << n;
        for (int i = 0; i < 16; ++i) {
            ASSERT_TRUE(std::isnan(r.inverse[i])) << "case " << n << " element " << i;
            ASSERT_TRUE(std::isnan(r.invert[i])) << "case " << n << " element " << i;
        }
    }
}

// A rank-2 matrix whose float products are exact, and a nearly singular one
// that is not singular: the second inverts.
TEST(InverseRange, RankTwoIsRefusedAndNearlySingularInverts) {
    const Matrix rank2{1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 10, 12, 4, 4, 4, 4};
    EXPECT_FALSE(InvertBoth(rank2).invertible);
    Matrix near = rank2;
    near[15] = 4 + 0x1p-20f;
    near[10] = 10 + 0x1p-19f;
    const Inverted r = InvertBoth(near);
    // Rank two: one nudge leaves it singular, two make it invertible.
    EXPECT_TRUE(r.invertible);
    const std::array<long double, 16> exact = ExactInverse(near);
    long double largest = 0;
    for (long double x : exact)
        largest = std::max(largest, std::fabs(x));
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(std::fabs(r.inverse[i] - exact[i]) / largest, 1e-6L) << i;
}

// Random matrices with entries in [-1, 1] and inverses below 20, with their
// rows and columns scaled by powers of two from 2^-40 to 2^40: every element
// within a tolerance of its long-double value, measured against the largest
// element of its row and column (the scale the float arithmetic works at).
TEST(InverseRange, ScaledRandomMatricesAgainstLongDouble) {
    std::mt19937 random(1123);
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-40, 40);
    int count = 0;
    double worst = 0;
    while (count < 20000) {
        Matrix m;
        for (float& e : m)
            e = entry(random);
        const std::array<long double, 16> base = ExactInverse(m);
        long double largest = 0;
        for (long double x : base)
            largest = std::max(largest, std::fabs(x));
        if (!(largest < 20))
            continue; // ill-conditioned: the float error is not the point here
        int rowExp[4], colExp[4];
        for (int i = 0; i < 4; ++i) {
            rowExp[i] = exponent(random);
            colExp[i] = exponent(random);
        }
        Matrix scaled;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                scaled[4 * i + j] = std::ldexp(m[4 * i + j], rowExp[i] + colExp[j]);
        const Inverted r = InvertBoth(scaled);
        ASSERT_TRUE(r.invertible) << "case " << count;
        // inverse(D1 M D2) = D2^-1 inverse(M) D1^-1: element (i, j) is scaled by
        // 2^-(colExp[i] + rowExp[j]); undo it and compare with inverse(M).
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const long double back = std::ldexp(static_cast<long double>(r.inverse[4 * i + j]),
                                                    colExp[i] + rowExp[j]);
                const double error =
                    static_cast<double>(std::fabs(back - base[4 * i + j]) / largest);
                worst = std::max(worst, error);
                ASSERT_LT(error, 1e-4) << "case " << count << " element " << 4 * i + j;
                ASSERT_EQ(r.inverse[4 * i + j], r.invert[4 * i + j]);
            }
        ++count;
    }
    std::printf("[ inverse  ] scaled random worst %.3g of the largest element\n", worst);
}
