// The 4x4 product used by the matrix operations, in a portable form and an SSE
// form that gives the same bits: every entry is ((a1*b1 + a2*b2) + a3*b3) + a4*b4
// with single-precision products and sums.
#pragma once

#include "kivo/Numerics.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo::detail {

inline Matrix4x4 ProductPortable(const Matrix4x4& a, const Matrix4x4& b) {
    return Matrix4x4::Multiply(a, b);
}

#if defined(__SSE2__)
// Row r of a x b is a.Mr1 * (row 1 of b) + ... + a.Mr4 * (row 4 of b).
inline Matrix4x4 ProductSse(const Matrix4x4& a, const Matrix4x4& b) {
    const float* pa = &a.M11;
    const float* pb = &b.M11;
    const __m128 b1 = _mm_loadu_ps(pb);
    const __m128 b2 = _mm_loadu_ps(pb + 4);
    const __m128 b3 = _mm_loadu_ps(pb + 8);
    const __m128 b4 = _mm_loadu_ps(pb + 12);
    Matrix4x4 out;
    float* po = &out.M11;
    for (int r = 0; r < 4; ++r) {
        const __m128 row = _mm_loadu_ps(pa + 4 * r);
        __m128 sum = _mm_mul_ps(_mm_shuffle_ps(row, row, 0x00), b1);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, 0x55), b2));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, 0xAA), b3));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, 0xFF), b4));
        _mm_storeu_ps(po + 4 * r, sum);
    }
    return out;
}
#endif

// The product the library uses.
inline Matrix4x4 Product(const Matrix4x4& a, const Matrix4x4& b) {
#if defined(__SSE2__)
    return ProductSse(a, b);
#else
    return ProductPortable(a, b);
#endif
}

} // namespace kivo::detail
