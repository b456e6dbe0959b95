// Accuracy of the inverse, for the SSE and the portable inversion alike.
//
// Error measure: ||M x inv(M) - I|| (Frobenius, in long double) x |det M| / FLT_EPSILON
// over random matrices with entries in [-1, 1] and |det| above 1e-3.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

#include "MatrixTesting.hpp"
#include "kivo/Numerics.hpp"

using kivo::KIVO;
using kivo::testing::ExactInverse;
using kivo::testing::Matrix;

namespace {

using Inversion = bool (*)(const float*, float*);

// Adapts the span interface of KIVO::Inverse to the pointer signature of the table, so both
// pointers must reach 16 floats. The returned true is fixed and carries no information about the
// matrix.
bool LibraryInverse(const float* m, float* out) {
    KIVO::Inverse(std::span<const float>(m, 16), std::span<float>(out, 16));
    return true;
}

struct Method {
    const char* name;
    Inversion invert;
};

// Each test loops over these rows, so a new inversion is covered by adding it here. The SSE row
// exists only where the compiler targets SSE2.
const Method kMethods[] = {
    {"library", &LibraryInverse},
    {"portable", &kivo::detail::InvertPortable},
#if defined(__SSE2__)
    {"sse", &kivo::detail::InvertSse},
#endif
};

// Gaussian elimination with partial pivoting in long double.
long double Determinant(const Matrix& m) {
    long double a[4][4];
    for (int i = 0; i < 16; ++i)
        a[i / 4][i % 4] = m[i];
    long double det = 1;
    for (int k = 0; k < 4; ++k) {
        int p = k;
        for (int i = k + 1; i < 4; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[p][k]))
                p = i;
        // The pivot is the largest magnitude left in the column, so a zero here means the whole
        // rest of the column is zero: the determinant is 0, and the division below must not be
        // reached.
        if (a[p][k] == 0)
            return 0;
        if (p != k) {
            // Exchanging two rows flips the sign of the determinant.
            std::swap(a[p], a[k]);
            det = -det;
        }
        det *= a[k][k];
        for (int i = k + 1; i < 4; ++i) {
            const long double f = a[i][k] / a[k][k];
            for (int j = k; j < 4; ++j)
                a[i][j] -= f * a[k][j];
        }
    }
    return det;
}

// Scores M x inv - I, with each product summed in long double so that the measurement adds little
// rounding of its own. The factor |det| offsets the larger residuals expected of nearly singular
// matrices: a norm of 4 FLT_EPSILON at |det| = 0.25 scores 1.
double ResidualError(const Matrix& m, const Matrix& inv, long double det) {
    long double sum = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            long double e = 0;
            for (int k = 0; k < 4; ++k)
                e += static_cast<long double>(m[4 * i + k]) * inv[4 * k + j];
            e -= (i == j) ? 1 : 0;
            sum += e * e;
        }
    return static_cast<double>(std::sqrt(sum) * std::fabs(det) / FLT_EPSILON);
}

// Distance in units in the last place of the float nearest to `exact`.
double Ulps(float value, long double exact) {
    const float nearest = static_cast<float>(exact);
    // The gap to the next float away from zero. For exact = 1 it is 2^-23, so a value of 1 + 2^-22
    // is 2 ulps off.
    const float ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return static_cast<double>(std::fabs(static_cast<long double>(value) - exact) / ulp);
}

// Drops the bool of the inversion and leaves result uninitialised until the method fills it, so
// callers pass only invertible matrices.
Matrix Invert(const Method& method, const Matrix& m) {
    Matrix result;
    method.invert(m.data(), result.data());
    return result;
}

} // namespace

TEST(InverseAccuracy, RandomMatricesMeanBelowOneAndAQuarterMaxBelowTwenty) {
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        // Seeded anew for each method, so all of them are measured on the same matrices.
        std::mt19937 random(20240611);
        std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
        double sum = 0, worst = 0;
        int count = 0;
        while (count < 200000) {
            Matrix m;
            for (float& e : m)
                e = entry(random);
            const long double det = Determinant(m);
            // Rejected matrices are not counted, so the mean is over exactly 200000 accepted ones.
            // The negated comparison would reject a NaN as well.
            if (!(std::fabs(det) > 1e-3L))
                continue;
            const double error = ResidualError(m, Invert(method, m), det);
            sum += error;
            worst = std::max(worst, error);
            ++count;
        }
        const double mean = sum / count;
        std::printf("[ inverse  ] %-8s mean %.4f max %.4f over %d matrices\n", method.name, mean,
                    worst, count);
        EXPECT_LT(mean, 1.25);
        EXPECT_LT(worst, 20.0);
    }
}

TEST(InverseAccuracy, PermutationMatricesInvertExactly) {
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        std::array<int, 4> perm{0, 1, 2, 3};
        int count = 0;
        do {
            Matrix p{}, transpose{};
            // The inverse of a permutation matrix is its transpose. For perm {1, 2, 0, 3} the ones
            // of p are at 1, 6, 8 and 15, those of the transpose at 4, 9, 2 and 15.
            for (int i = 0; i < 4; ++i) {
                p[4 * i + perm[i]] = 1;
                transpose[4 * perm[i] + i] = 1;
            }
            EXPECT_EQ(Invert(method, p), transpose);
            ++count;
        } while (std::next_permutation(perm.begin(), perm.end()));
        // Starting from sorted order, next_permutation visits all 4! = 24 orders before it returns
        // false.
        EXPECT_EQ(count, 24);
    }
}

TEST(InverseAccuracy, TranslationsScalingsAndRotationsWithinFourUlps) {
    std::vector<Matrix> cases;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-100.0f, 100.0f), factor(0.01f, 50.0f),
        angle(-6.3f, 6.3f);
    for (int n = 0; n < 200; ++n) {
        cases.push_back(KIVO::Translate(offset(random), offset(random), offset(random)));
        // Odd rounds mirror the x axis, which brings negative determinants into the cases.
        const float sign = (n % 2) ? -1.0f : 1.0f;
        cases.push_back(KIVO::Scale(sign * factor(random), factor(random), factor(random)));
        cases.push_back(KIVO::RotateX(angle(random)));
        cases.push_back(KIVO::RotateY(angle(random)));
        cases.push_back(KIVO::RotateZ(angle(random)));
    }
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        double worst = 0;
        for (const Matrix& m : cases) {
            const Matrix inv = Invert(method, m);
            const std::array<long double, 16> exact = ExactInverse(m);
            for (int i = 0; i < 16; ++i) {
                // A relative distance means nothing at zero, so these elements must come out as
                // zero exactly, though -0 passes too.
                if (exact[i] == 0) {
                    EXPECT_EQ(inv[i], 0) << "element " << i;
                    continue;
                }
                worst = std::max(worst, Ulps(inv[i], exact[i]));
            }
        }
        std::printf("[ inverse  ] %-8s affine worst %.2f ulps\n", method.name, worst);
        EXPECT_LE(worst, 4.0);
    }
}
