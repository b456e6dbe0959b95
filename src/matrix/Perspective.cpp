// The perspective projection: Matrix4x4::CreatePerspectiveFieldOfView.
#include "matrix/Perspective.hpp"

#include <cstring>
#include <stdexcept>

#include "kivo/Numerics.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo {

// cos(t) / sin(t) or sin(t) / cos(t) for 0 <= t <= pi/4, in double precision
// from truncated series (relative error below 1e-11, far below a float ulp).
static double SeriesRatio(double t, bool cotangent) {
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
static float Cotangent(float x) {
    const double d = x;
    constexpr double quarterPi = 0.78539816339744830962;
    if (d <= quarterPi)
        return static_cast<float>(SeriesRatio(d, true));
    constexpr double halfPiHigh = 1.5707963267948966, halfPiLow = 6.123233995736766e-17;
    return static_cast<float>(SeriesRatio((halfPiHigh - d) + halfPiLow, false));
}

void detail::PerspectiveElements(float angle, float aspect, float zNear, float zFar,
                                 float (&out)[16]) {
    const float yScale = Cotangent(0.5f * angle);
    const float depth = zNear - zFar;
    const float xScale = yScale / aspect, m33 = zFar / depth, m43 = zNear * zFar / depth;
#if defined(__SSE2__)
    // Whole rows from registers: no narrow stores for wide loads to wait on.
    _mm_storeu_ps(out, _mm_setr_ps(xScale, 0, 0, 0));
    _mm_storeu_ps(out + 4, _mm_setr_ps(0, yScale, 0, 0));
    _mm_storeu_ps(out + 8, _mm_setr_ps(0, 0, m33, -1));
    _mm_storeu_ps(out + 12, _mm_setr_ps(0, 0, m43, 0));
#else
    const float elements[16] = {xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, m33, -1, 0, 0, m43, 0};
    std::memcpy(out, elements, sizeof elements);
#endif
}

Matrix4x4 Matrix4x4::CreatePerspectiveFieldOfView(float fieldOfView, float aspectRatio,
                                                  float nearPlaneDistance, float farPlaneDistance) {
    constexpr const char* refusals[] = {
        nullptr,
        "Matrix4x4::CreatePerspectiveFieldOfView(): fieldOfView must be greater than 0 and less "
        "than pi",
        "Matrix4x4::CreatePerspectiveFieldOfView(): nearPlaneDistance must be greater than 0",
        "Matrix4x4::CreatePerspectiveFieldOfView(): farPlaneDistance must be greater than 0",
        "Matrix4x4::CreatePerspectiveFieldOfView(): nearPlaneDistance must be less than "
        "farPlaneDistance",
    };
    if (const int refused =
            RefusedPerspectiveArgument(fieldOfView, nearPlaneDistance, farPlaneDistance))
        throw std::out_of_range(refusals[refused]);
    float elements[16];
    detail::PerspectiveElements(fieldOfView, aspectRatio, nearPlaneDistance, farPlaneDistance,
                                elements);
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), elements, sizeof m);
    return m;
}

} // namespace kivo
