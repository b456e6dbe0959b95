// The SSE product and inversion give the same bits as the portable ones.
#include <random>

#include "MatrixTesting.hpp"
#include "matrix/Inversion.hpp"
#include "matrix/Product.hpp"

#if defined(__SSE2__)

using kivo::Matrix4x4;
using kivo::testing::Elements;
using kivo::testing::SameBits;

namespace {

Matrix4x4 RandomMatrix(std::mt19937& random) {
    std::uniform_real_distribution<float> entry(-4.0f, 4.0f);
    std::array<float, 16> e;
    for (float& x : e)
        x = entry(random);
    if (random() % 8 == 0)
        e[random() % 16] = 0;
    return kivo::KIVO::CreateMatrix4x4(e);
}

} // namespace

TEST(MatrixKernels, SseProductMatchesPortableBits) {
    std::mt19937 random(1);
    for (int n = 0; n < 20000; ++n) {
        const Matrix4x4 a = RandomMatrix(random), b = RandomMatrix(random);
        ASSERT_TRUE(SameBits(Elements(kivo::detail::ProductSse(a, b)),
                             Elements(kivo::detail::ProductPortable(a, b))));
    }
}

TEST(MatrixKernels, SseInversionMatchesPortableBits) {
    std::mt19937 random(2);
    for (int n = 0; n < 20000; ++n) {
        const Matrix4x4 m = RandomMatrix(random);
        Matrix4x4 fast, portable;
        const bool ok = kivo::detail::InvertSse(m, fast);
        ASSERT_EQ(ok, kivo::detail::InvertPortable(m, portable));
        ASSERT_TRUE(SameBits(Elements(fast), Elements(portable)));
    }
    const Matrix4x4 singular{};
    Matrix4x4 fast, portable;
    EXPECT_FALSE(kivo::detail::InvertSse(singular, fast));
    EXPECT_FALSE(kivo::detail::InvertPortable(singular, portable));
    EXPECT_TRUE(SameBits(Elements(fast), Elements(portable)));
}

#endif
