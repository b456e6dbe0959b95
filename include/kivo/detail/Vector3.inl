// The inline bodies of Vector3 (declared in kivo/Numerics.hpp).
#pragma once

#include "kivo/Numerics.hpp"
#include "kivo/detail/FloatOrder.hpp"
#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    using detail::Add;
    return {Add(a.X, b.X), Add(a.Y, b.Y), Add(a.Z, b.Z)};
}

constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    using detail::Sub;
    return {Sub(a.X, b.X), Sub(a.Y, b.Y), Sub(a.Z, b.Z)};
}

constexpr Vector3 Vector3::Cross(Vector3 a, Vector3 b) {
    using detail::Mul, detail::Sub;
    return {Sub(Mul(a.Y, b.Z), Mul(a.Z, b.Y)), Sub(Mul(a.Z, b.X), Mul(a.X, b.Z)),
            Sub(Mul(a.X, b.Y), Mul(a.Y, b.X))};
}

constexpr float Vector3::Dot(Vector3 a, Vector3 b) {
    using detail::Add, detail::Mul;
    return Add(Add(Mul(a.X, b.X), Mul(a.Y, b.Y)), Mul(a.Z, b.Z));
}

inline float Vector3::Length() const {
    return __builtin_sqrtf(Dot(*this, *this)); // std::sqrt(float), without <cmath>
}

inline Vector3 Vector3::Normalize(Vector3 v) {
    const float length = v.Length();
    return {v.X / length, v.Y / length, v.Z / length};
}

} // namespace kivo
KIVO_DETAIL_EXPORT_END
