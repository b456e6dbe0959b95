// The perspective matrix shared by Matrix4x4::CreatePerspectiveFieldOfView and
// KIVO::Perspective, for arguments already accepted, and the conversion of
// KIVO's field of view from degrees.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#else
#include <cstring>
#endif

namespace kivo::detail {

// The value of degrees * pi / 180 with the single-precision pi: the product
// and the quotient in double precision, then one rounding to float.
//
// fovy * (pi / 180) in double is within 3 double ulps of that quotient; when
// the two values 2^-50 either side of it (8 double ulps) round to the same
// float, so does every value between them, the quotient included. Only an
// angle within a few double ulps of halfway between two floats (63 degrees is
// one) or a NaN takes the true division.
[[gnu::always_inline]] inline float DegreesToRadians(float degrees) {
    constexpr double pi = static_cast<double>(3.14159265358979323846f);
    const double estimate = static_cast<double>(degrees) * (pi / 180.0);
    const float below = static_cast<float>(estimate * (1 - 0x1p-50));
    const float above = static_cast<float>(estimate * (1 + 0x1p-50));
    if (below == above) [[likely]] {
        return below;
    }
    return static_cast<float>(static_cast<double>(degrees) * pi / 180.0);
}

// (1 / t - cot(t)) / t as a polynomial in z = t * t for 0 <= t <= pi/4: a
// near-minimax fit, relative error of the cotangent below 2e-15.
[[gnu::always_inline]] inline double CotangentRemainder(double z) {
    const double z2 = z * z, z4 = z2 * z2;
    const double low = (0.3333333333333315 + z * 0.02222222222260801) +
                       z2 * (0.0021164021033010035 + z * 0.00021164038072953376);
    const double high = (2.137673094453478e-05 + z * 2.168049632308896e-06) +
                        z2 * (2.1243737004808662e-07 + z * 2.8697758111069153e-08);
    return low + z4 * high;
}

// 1 / tan(x) for a float 0 < x < pi/2, rounded once to float. Up to pi/4 it
// is 1 / x - x * remainder, the division overlapping the polynomial; above,
// tan(s) = s / (1 - s * s * remainder) for s = pi/2 - x, formed exactly enough
// from a two-part pi/2.
[[gnu::always_inline]] inline float Cotangent(float x) {
    const double d = x;
    constexpr double quarterPi = 0.78539816339744830962;
    if (d <= quarterPi) [[likely]] {
        return static_cast<float>(1 / d - d * CotangentRemainder(d * d));
    }
    constexpr double halfPiHigh = 1.5707963267948966, halfPiLow = 6.123233995736766e-17;
    const double s = (halfPiHigh - d) + halfPiLow, z = s * s;
    return static_cast<float>(s / (1 - z * CotangentRemainder(z)));
}

// Row-major into out[0..15]: [0] = [5] / aspect, [5] = 1 / tan(angle / 2), [10] =
// zFar / (zNear - zFar), [11] = -1, [14] = zNear * zFar / (zNear - zFar), the rest 0.
[[gnu::always_inline]] inline void PerspectiveElements(float angle, float aspect, float zNear,
                                                       float zFar, float* out) {
    const float yScale = Cotangent(0.5f * angle);
    const float depth = zNear - zFar;
#if defined(__SSE2__)
    // The two depth quotients in one division, early; the last division, x
    // scale, waits for the cotangent alone. Whole rows from registers.
    const __m128 zero = _mm_setzero_ps();
    const __m128 q =
        _mm_div_ps(_mm_setr_ps(zFar, zNear * zFar, 0, 0), _mm_setr_ps(depth, depth, 1, 1));
    // (0, 0, q0, -1) and (0, 0, q1, 0)
    const __m128 q0 = _mm_unpacklo_ps(q, _mm_set_ss(-1));
    _mm_storeu_ps(out + 8, _mm_movelh_ps(zero, q0));
    const __m128 q1 = _mm_shuffle_ps(q, zero, _MM_SHUFFLE(0, 0, 2, 1));
    _mm_storeu_ps(out + 12, _mm_movelh_ps(zero, q1));
    const __m128 y = _mm_set_ss(yScale);
    _mm_storeu_ps(out, _mm_div_ss(y, _mm_set_ss(aspect)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 0, 1)));
#else
    const float elements[16] = {
        yScale / aspect,      0, 0, 0, 0, yScale, 0, 0, 0, 0, zFar / depth, -1, 0, 0,
        zNear * zFar / depth, 0};
    std::memcpy(out, elements, sizeof elements);
#endif
}

// Throws the std::out_of_range of KIVO::Perspective for refused argument 1..4
// (Matrix4x4::RefusedPerspectiveArgument).
[[noreturn, gnu::cold]] void RefusePerspective(int argument);

} // namespace kivo::detail
