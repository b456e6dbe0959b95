// Matrix4x4 and Vector3: small single-precision value types.
//
// Convention: points are row vectors on the left, p' = p * M; the translation
// of an affine matrix is in M41, M42, M43. Field Mrc is row r, column c.
// Projections map view depth to 0..1 (right-handed view space, looking down -Z).
#pragma once

#include <type_traits>

namespace kivo {

struct Vector3 {
    float X = 0, Y = 0, Z = 0;
};

struct Matrix4x4 {
    float M11 = 0, M12 = 0, M13 = 0, M14 = 0;
    float M21 = 0, M22 = 0, M23 = 0, M24 = 0;
    float M31 = 0, M32 = 0, M33 = 0, M34 = 0;
    float M41 = 0, M42 = 0, M43 = 0, M44 = 0;
};

static_assert(std::is_trivially_copyable_v<Vector3>);
static_assert(std::is_trivially_copyable_v<Matrix4x4>);
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float));

} // namespace kivo
