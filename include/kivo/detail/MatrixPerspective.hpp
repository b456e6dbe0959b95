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

// Degrees to radians with the single-precision pi, the product and quotient in
// double precision and one rounding to float at the end.
[[gnu::always_inline]] inline float DegreesToRadians(float degrees) {
    constexpr double pi = static_cast<double>(3.14159265358979323846f);
    return static_cast<float>(static_cast<double>(degrees) * pi / 180.0);
}

// cos(t) / sin(t) or sin(t) / cos(t) for 0 <= t <= pi/4, in double precision
// from truncated series (relative error below 1e-11, far below a float ulp).
[[gnu::always_inline]] inline double SeriesRatio(double t, bool cotangent) {
    const double u = t * t, u2 = u * u;
    // sin(t) = t (1 - u/3! + u^2/5! - u^3/7! + u^4/9! - u^5/11! + u^6/13!)
    const double sine =
        t * ((1 - u * (1.0 / 6)) +
             u2 * ((1.0 / 120 - u * (1.0 / 5040)) +
                   u2 * ((1.0 / 362880 - u * (1.0 / 39916800)) + u2 * (1.0 / 6227020800))));
    // cos(t) = 1 - u/2! + u^2/4! - u^3/6! + u^4/8! - u^5/10! + u^6/12! - u^7/14!
    const double cosine =
        (1 - u * 0.5) + u2 * ((1.0 / 24 - u * (1.0 / 720)) +
                              u2 * ((1.0 / 40320 - u * (1.0 / 3628800)) +
                                    u2 * (1.0 / 479001600 - u * (1.0 / 87178291200))));
    return cotangent ? cosine / sine : sine / cosine;
}

// 1 / tan(x) for a float 0 < x < pi/2, rounded once to float. Above pi/4 it is
// tan(pi/2 - x), with pi/2 - x formed exactly enough from a two-part pi/2.
[[gnu::always_inline]] inline float Cotangent(float x) {
    const double d = x;
    constexpr double quarterPi = 0.78539816339744830962;
    if (d <= quarterPi) {
        return static_cast<float>(SeriesRatio(d, true));
    }
    constexpr double halfPiHigh = 1.5707963267948966, halfPiLow = 6.123233995736766e-17;
    return static_cast<float>(SeriesRatio((halfPiHigh - d) + halfPiLow, false));
}

// Row-major into out[0..15]: [0] = [5] / aspect, [5] = 1 / tan(angle / 2), [10] =
// zFar / (zNear - zFar), [11] = -1, [14] = zNear * zFar / (zNear - zFar), the rest 0.
[[gnu::always_inline]] inline void PerspectiveElements(float angle, float aspect, float zNear,
                                                       float zFar, float* out) {
    const float yScale = Cotangent(0.5f * angle);
    const float depth = zNear - zFar;
#if defined(__SSE2__)
    // The three quotients in one division; whole rows from registers.
    const __m128 q = _mm_div_ps(_mm_setr_ps(yScale, zFar, zNear * zFar, 0),
                                _mm_setr_ps(aspect, depth, depth, 1));
    const __m128 zero = _mm_setzero_ps();
    _mm_storeu_ps(out, _mm_move_ss(zero, q));
    _mm_storeu_ps(out + 4, _mm_setr_ps(0, yScale, 0, 0));
    // (0, 0, q1, -1) and (0, 0, q2, 0)
    const __m128 q1 = _mm_shuffle_ps(q, _mm_set_ss(-1), _MM_SHUFFLE(0, 0, 1, 1));
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(zero, q1, _MM_SHUFFLE(2, 0, 0, 0)));
    const __m128 q2 = _mm_shuffle_ps(q, zero, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_storeu_ps(out + 12, _mm_shuffle_ps(zero, q2, _MM_SHUFFLE(2, 0, 0, 0)));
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
