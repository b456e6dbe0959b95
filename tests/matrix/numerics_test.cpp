// Matrix4x4 and Vector3 values.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "MatrixTesting.hpp"

using kivo::Matrix4x4;
using kivo::Vector3;
using kivo::testing::Elements;
using kivo::testing::Near;
using kivo::testing::SameBits;

TEST(Vector3, ArithmeticCrossDotLengthNormalize) {
    constexpr Vector3 a{1, 2, 3}, b{4, -5, 6};
    static_assert(a + b == Vector3{5, -3, 9});
    static_assert(a - b == Vector3{-3, 7, -3});
    static_assert(Vector3::Cross(a, b) == Vector3{2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
    static_assert(Vector3::Cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}) == Vector3{0, 0, 1});
    static_assert(Vector3::Dot(a, b) == 4 - 10 + 18);
    EXPECT_EQ((Vector3{3, 4, 12}.Length()), 13.0f);
    const Vector3 n = Vector3::Normalize({0, 3, 4});
    EXPECT_EQ(n, (Vector3{0, 0.6f, 0.8f}));
    const Vector3 zero = Vector3::Normalize({0, 0, 0});
    EXPECT_TRUE(std::isnan(zero.X) && std::isnan(zero.Y) && std::isnan(zero.Z));
}

TEST(Matrix4x4, FieldsIdentityAndTranslation) {
    constexpr Matrix4x4 m{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static_assert(m.M14 == 3 && m.M21 == 4 && m.M34 == 11 && m.M41 == 12 && m.M44 == 15);
    static_assert(m.Translation() == Vector3{12, 13, 14});
    constexpr Matrix4x4 id = Matrix4x4::Identity();
    static_assert(id.M11 == 1 && id.M22 == 1 && id.M33 == 1 && id.M44 == 1 && id.M12 == 0);
    Matrix4x4 t = m;
    t.Translation({-1, -2, -3});
    EXPECT_EQ(Elements(t),
              (std::array<float, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -2, -3, 15}));
}

TEST(Matrix4x4, ProductIsRowTimesColumnAndPointsGoThroughTheLeftFactorFirst) {
    constexpr Matrix4x4 a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    constexpr Matrix4x4 b{17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    constexpr Matrix4x4 p = a * b;
    static_assert(p == Matrix4x4::Multiply(a, b));
    static_assert(p.M11 == 1 * 17 + 2 * 21 + 3 * 25 + 4 * 29);
    static_assert(p.M23 == 5 * 19 + 6 * 23 + 7 * 27 + 8 * 31);
    static_assert(p.M44 == 13 * 20 + 14 * 24 + 15 * 28 + 16 * 32);
    // Scale then move: (1, 1, 1) -> (2, 3, 4) -> (3, 5, 7).
    constexpr Matrix4x4 s = Matrix4x4::CreateScale(2, 3, 4);
    Matrix4x4 t = Matrix4x4::Identity();
    t.Translation({1, 2, 3});
    const Matrix4x4 st = s * t;
    EXPECT_EQ(Elements(st),
              (std::array<float, 16>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}));
}

TEST(Matrix4x4, RotationsHaveTheirSignsAndSingleFloatSineAndCosine) {
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    EXPECT_EQ(Elements(Matrix4x4::CreateRotationX(0.5f)),
              (std::array<float, 16>{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Elements(Matrix4x4::CreateRotationY(0.5f)),
              (std::array<float, 16>{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Elements(Matrix4x4::CreateRotationZ(0.5f)),
              (std::array<float, 16>{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(c, 0.8775826f);
    EXPECT_FLOAT_EQ(s, 0.4794255f);
}

TEST(Matrix4x4, ViewAndProjections) {
    EXPECT_EQ(Elements(Matrix4x4::CreateLookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0})),
              (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
    EXPECT_EQ(
        Elements(Matrix4x4::CreateOrthographicOffCenter(-1, 1, -1, 1, -1, 1)),
        (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -0.0f, -0.0f, 0.5f, 1}));
    const float pi_2 = 1.57079637f;
    EXPECT_TRUE(Near(
        Elements(Matrix4x4::CreatePerspectiveFieldOfView(pi_2, 1, 1, 10)),
        std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -10.0f / 9, -1, 0, 0, -10.0f / 9, 0},
        1e-6f));
}

TEST(Matrix4x4, PerspectiveRefusalsNameTheArgument) {
    const float pi = 3.14159265358979323846f;
    struct Case {
        float angle, zNear, zFar;
        const char* name;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c :
         {Case{0, 1, 10, "fieldOfView"}, Case{pi, 1, 10, "fieldOfView"},
          Case{-1, 1, 10, "fieldOfView"}, Case{nan, 1, 10, "fieldOfView"},
          Case{1, 0, 10, "nearPlaneDistance"}, Case{1, 1, 0, "farPlaneDistance"},
          Case{1, 10, 10, "nearPlaneDistance"}, Case{1, 11, 10, "nearPlaneDistance"},
          Case{1, 1, nan, "farPlaneDistance"}}) {
        try {
            Matrix4x4::CreatePerspectiveFieldOfView(c.angle, 1, c.zNear, c.zFar);
            ADD_FAILURE() << "accepted " << c.angle << ", " << c.zNear << ", " << c.zFar;
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(Matrix4x4::CreatePerspectiveFieldOfView(std::nextafter(pi, 0.0f), 1, 1, 2));
}

TEST(Matrix4x4, InvertReportsSingularMatricesAndFillsNaN) {
    Matrix4x4 result = Matrix4x4::Identity();
    EXPECT_TRUE(Matrix4x4::Invert(Matrix4x4::CreateScale(2, 4, 8), result));
    EXPECT_EQ(Elements(result), Elements(Matrix4x4::CreateScale(0.5f, 0.25f, 0.125f)));
    const Matrix4x4 singular{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FALSE(Matrix4x4::Invert(singular, result));
    for (float e : Elements(result))
        EXPECT_TRUE(std::isnan(e));
    // The result may be the matrix itself.
    Matrix4x4 m = Matrix4x4::CreateScale(2, 4, 8);
    EXPECT_TRUE(Matrix4x4::Invert(m, m));
    EXPECT_TRUE(SameBits(Elements(m), Elements(Matrix4x4::CreateScale(0.5f, 0.25f, 0.125f))));
}
