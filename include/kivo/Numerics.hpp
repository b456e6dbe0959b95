// Matrix4x4 and Vector3: small single-precision value types.
//
// Convention: points are row vectors on the left, p' = p * M; the translation
// of an affine matrix is in M41, M42, M43. Field Mrc is row r, column c.
// Projections map view depth to 0..1 (right-handed view space, looking down -Z).
//
// Both are aggregates: Vector3{x, y, z} and Matrix4x4{m11, m12, ..., m44} build
// them from their fields in that order. Nothing here allocates or throws, except
// CreatePerspectiveFieldOfView (std::out_of_range for refused arguments).
#pragma once

#include "kivo/detail/Standard.hpp"

#include <type_traits>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

struct Vector3 {
    float X = 0, Y = 0, Z = 0;

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b);
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b);
    friend constexpr bool operator==(Vector3, Vector3) = default;

    // a x b = (a.Y*b.Z - a.Z*b.Y, a.Z*b.X - a.X*b.Z, a.X*b.Y - a.Y*b.X).
    static constexpr Vector3 Cross(Vector3 a, Vector3 b);
    // a . b = (a.X*b.X + a.Y*b.Y) + a.Z*b.Z.
    static constexpr float Dot(Vector3 a, Vector3 b);
    // The Euclidean length, a true square root of Dot(v, v).
    float Length() const;
    // v divided component by component by its length (true divisions); a zero
    // vector gives NaN components.
    static Vector3 Normalize(Vector3 v);
};

// Every product, sum and difference below is rounded on its own, in the order
// written, whatever flags the caller compiles with (no fused multiply-add, no
// regrouping): the same inputs give the same bits in every build.
struct Matrix4x4 {
    float M11 = 0, M12 = 0, M13 = 0, M14 = 0;
    float M21 = 0, M22 = 0, M23 = 0, M24 = 0;
    float M31 = 0, M32 = 0, M33 = 0, M34 = 0;
    float M41 = 0, M42 = 0, M43 = 0, M44 = 0;

    friend constexpr bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

    static constexpr Matrix4x4 Identity() {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }

    // The product a x b: entry (r, c) is ((a.Mr1*b.M1c + a.Mr2*b.M2c) + a.Mr3*b.M3c)
    // + a.Mr4*b.M4c. A point times a x b is transformed by a first, then by b.
    static constexpr Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b);
    friend constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        return Multiply(a, b);
    }

    // Rotations by `radians` about one axis; a positive angle turns +Y towards +Z
    // (X), +Z towards +X (Y), +X towards +Y (Z). Cosine and sine are single floats
    // (detail::SinCos: the same bits on every target). RotationX rows: (1 0 0 0), (0 c s 0), (0 -s
    // c 0), (0 0 0 1); RotationY: (c 0 -s 0), (0 1 0 0), (s 0 c 0), (0 0 0 1); RotationZ: (c s 0
    // 0), (-s c 0 0), (0 0 1 0), (0 0 0 1).
    static Matrix4x4 CreateRotationX(float radians);
    static Matrix4x4 CreateRotationY(float radians);
    static Matrix4x4 CreateRotationZ(float radians);
    // The diagonal (x, y, z, 1).
    static constexpr Matrix4x4 CreateScale(float x, float y, float z);

    // The translation (M41, M42, M43); writing it changes no other field.
    constexpr Vector3 Translation() const { return {M41, M42, M43}; }
    constexpr void Translation(Vector3 t) {
        M41 = t.X;
        M42 = t.Y;
        M43 = t.Z;
    }

    // Right-handed view matrix: the viewer at `position` looks at `target`.
    // zaxis = Normalize(position - target), xaxis = Normalize(Cross(up, zaxis)),
    // yaxis = Cross(zaxis, xaxis); the rows hold the axes as columns and the
    // last row -(axis . position). Tests nothing: degenerate input gives NaN.
    static Matrix4x4 CreateLookAt(Vector3 position, Vector3 target, Vector3 up);

    // Orthographic projection of the box left..right, bottom..top onto x, y in
    // -1..1, and of view depth -zNear..-zFar onto 0..1. Tests nothing.
    static constexpr Matrix4x4 CreateOrthographicOffCenter(float left, float right, float bottom,
                                                           float top, float zNear, float zFar);

    // Perspective projection with a vertical field of view of `fieldOfView`
    // radians and width / height `aspectRatio`; view depth -nearPlaneDistance ..
    // -farPlaneDistance maps to 0..1: M11 = M22 / aspectRatio, M22 = 1 /
    // tan(fieldOfView / 2), M33 = far / (near - far), M34 = -1, M43 = near * far
    // / (near - far). Throws std::out_of_range naming the argument unless
    // RefusedPerspectiveArgument is 0; aspectRatio is not tested. Out of line.
    static Matrix4x4 CreatePerspectiveFieldOfView(float fieldOfView, float aspectRatio,
                                                  float nearPlaneDistance, float farPlaneDistance);
    // Which perspective argument is refused: 0 none, 1 fieldOfView (unless 0 <
    // fieldOfView < single-precision pi), 2 nearPlaneDistance (unless > 0), 3
    // farPlaneDistance (unless > 0), 4 nearPlaneDistance (unless below
    // farPlaneDistance). NaN is refused.
    static constexpr int RefusedPerspectiveArgument(float fieldOfView, float nearPlaneDistance,
                                                    float farPlaneDistance);

    // Stores the inverse of `matrix` in `result` and returns true; returns false
    // and fills `result` with NaN when the matrix is singular in exact
    // arithmetic. Cofactors over the determinant in single precision, kept
    // where every nonzero entry is at least 2^-31, every column's magnitudes
    // sum to at most 2^30 and |det| is clearly above its rounding error; any
    // other finite matrix (mixed scales such as diag(1e-15, 1e-15, 1e-15,
    // 1e30), a nearly singular one) is checked more finely and, where single
    // precision could be wrong, inverted from exact cofactors and the exact
    // determinant, each element rounded once (out of line). A matrix with an
    // infinite or NaN entry gives NaN-laden results, false only when its
    // double-precision determinant is 0. `result` may be `matrix`. No allocation.
    static bool Invert(const Matrix4x4& matrix, Matrix4x4& result);
};

static_assert(std::is_trivially_copyable_v<Vector3>);
static_assert(std::is_trivially_copyable_v<Matrix4x4>);
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float));

} // namespace kivo
KIVO_DETAIL_EXPORT_END

// The inline bodies, one file per topic.
#include "kivo/detail/MatrixInversion.inl"
#include "kivo/detail/MatrixProduct.inl"
#include "kivo/detail/MatrixProjection.inl"
#include "kivo/detail/Vector3.inl"
