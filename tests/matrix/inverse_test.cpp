// CreateMatrix4x4 and Inverse of KIVO.
#include <cmath>

#include "MatrixTesting.hpp"

using kivo::KIVO;
using kivo::testing::Elements;
using kivo::testing::Marked;
using kivo::testing::Matrix;
using kivo::testing::Near;

TEST(CreateMatrix4x4, CopiesElementsIntoFieldsInOrder) {
    Matrix src;
    for (int i = 0; i < 16; ++i)
        src[i] = static_cast<float>(i);
    const kivo::Matrix4x4 m = KIVO::CreateMatrix4x4(src);
    EXPECT_EQ(m.M11, 0);
    EXPECT_EQ(m.M14, 3);
    EXPECT_EQ(m.M21, 4);
    EXPECT_EQ(m.M34, 11);
    EXPECT_EQ(m.M41, 12);
    EXPECT_EQ(m.M44, 15);
    EXPECT_EQ(Elements(m), src);
    src[0] = 42; // a copy: shares nothing with the array
    EXPECT_EQ(m.M11, 0);
}

TEST(Inverse, OfIdentityTranslationAndScale) {
    EXPECT_EQ(KIVO::Inverse(KIVO::Identity()), KIVO::Identity());
    EXPECT_EQ(KIVO::Inverse(KIVO::Translate(1, 2, 3)),
              (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));
    EXPECT_EQ(KIVO::Inverse(KIVO::Scale(2, 4, 8)), KIVO::Scale(0.5f, 0.25f, 0.125f));
}

TEST(Inverse, InPlaceAndIntoAnotherArray) {
    Matrix m = KIVO::Translate(1, 2, 3);
    KIVO::RotateX(0.5f, m);
    const Matrix original = m;
    const Matrix inverse = KIVO::Inverse(m);
    EXPECT_EQ(m, original);
    EXPECT_TRUE(Near(KIVO::Multiply(m, inverse), KIVO::Identity(), 1e-6f));
    EXPECT_TRUE(Near(KIVO::Multiply(inverse, m), KIVO::Identity(), 1e-6f));
    const std::span<float> out = KIVO::Inverse(m, m);
    EXPECT_EQ(out.data(), m.data());
    EXPECT_EQ(m, inverse);
}

TEST(Inverse, SingularMatrixGivesNaNWithoutAnError) {
    const Matrix singular{1, 2, 3, 4, 2, 4, 6, 8, 1, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> dst = Marked(16);
    EXPECT_NO_THROW(KIVO::Inverse(singular, dst));
    for (float e : dst)
        EXPECT_TRUE(std::isnan(e));
    for (float e : KIVO::Inverse(Matrix{}))
        EXPECT_TRUE(std::isnan(e));
}

// The determinant of these leaves the float range (1e39, 1e-39, 1e-60) while
// the inverse is an ordinary matrix: they invert to it all the same.
TEST(Inverse, ScalingsWhoseDeterminantLeavesTheFloatRange) {
    for (const float s : {1e13f, 1e-13f, 1e-20f, 1e25f}) {
        const Matrix expected = KIVO::Scale(1 / s, 1 / s, 1 / s);
        EXPECT_TRUE(Near(KIVO::Inverse(KIVO::Scale(s, s, s)), expected, 1e-6f * (1 / s))) << s;
        kivo::Matrix4x4 result;
        EXPECT_TRUE(kivo::Matrix4x4::Invert(KIVO::CreateMatrix4x4(KIVO::Scale(s, s, s)), result))
            << s;
        EXPECT_TRUE(Near(Elements(result), expected, 1e-6f * (1 / s))) << s;
        // A rotated one, checked by its product with the original.
        Matrix m = KIVO::Scale(s, s, s);
        KIVO::RotateY(0.7f, m);
        EXPECT_TRUE(Near(KIVO::Multiply(KIVO::Inverse(m), m), KIVO::Identity(), 1e-5f)) << s;
    }
}

TEST(Inverse, OnlyATrulySingularMatrixFails) {
    kivo::Matrix4x4 result;
    const Matrix flat = KIVO::Scale(1e13f, 1e13f, 0);
    EXPECT_FALSE(kivo::Matrix4x4::Invert(KIVO::CreateMatrix4x4(flat), result));
    for (float e : Elements(result))
        EXPECT_TRUE(std::isnan(e));
    EXPECT_TRUE(kivo::Matrix4x4::Invert(KIVO::CreateMatrix4x4(KIVO::Scale(1e-30f, 1, 1)), result));
    EXPECT_FLOAT_EQ(result.M11, 1e30f);
}
