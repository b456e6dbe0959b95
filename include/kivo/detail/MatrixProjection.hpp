// The view and orthographic matrices as row-major arrays of 16 floats: the
// portable forms are the Matrix4x4 constructions, the SSE forms give the same
// bits with three divisions (or six) in one or two instructions.
#pragma once

#include <cstring>

#include "kivo/Numerics.hpp"
#include "kivo/detail/MatrixProduct.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo::detail {

inline void LookAtPortable(Vector3 eye, Vector3 center, Vector3 up, float* out) {
    const Matrix4x4 m = Matrix4x4::CreateLookAt(eye, center, up);
    std::memcpy(out, static_cast<const void*>(&m), sizeof m);
}

inline void OrthoPortable(float left, float right, float bottom, float top, float zNear, float zFar,
                          float* out) {
    const Matrix4x4 m =
        Matrix4x4::CreateOrthographicOffCenter(left, right, bottom, top, zNear, zFar);
    std::memcpy(out, static_cast<const void*>(&m), sizeof m);
}

#if defined(__SSE2__)
// v / |v| on (X, Y, Z, any) in lanes: the length squared (X*X + Y*Y) + Z*Z, a
// true square root, then the three divisions in one instruction.
inline __m128 NormalizeSse(__m128 v) {
    const __m128 square = _mm_mul_ps(v, v);
    const __m128 dot =
        _mm_add_ss(_mm_add_ss(square, Broadcast<1>(square)), _mm_movehl_ps(square, square));
    return _mm_div_ps(v, Broadcast<0>(_mm_sqrt_ss(dot)));
}

// a x b in lanes 0..2: a.YZX * b.ZXY - a.ZXY * b.YZX.
inline __m128 CrossSse(__m128 a, __m128 b) {
    constexpr int yzx = _MM_SHUFFLE(3, 0, 2, 1), zxy = _MM_SHUFFLE(3, 1, 0, 2);
    return _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(a, a, yzx), _mm_shuffle_ps(b, b, zxy)),
                      _mm_mul_ps(_mm_shuffle_ps(a, a, zxy), _mm_shuffle_ps(b, b, yzx)));
}

// The axes stay in registers; rows 0..2 are their transpose with a zero
// column, row 3 is -(x . eye, y . eye, z . eye) summed in the order of Dot, 1.
inline void LookAtSse(Vector3 eye, Vector3 center, Vector3 up, float* out) {
    const __m128 e = _mm_setr_ps(eye.X, eye.Y, eye.Z, 0);
    const __m128 zaxis = NormalizeSse(_mm_sub_ps(e, _mm_setr_ps(center.X, center.Y, center.Z, 0)));
    const __m128 xaxis = NormalizeSse(CrossSse(_mm_setr_ps(up.X, up.Y, up.Z, 0), zaxis));
    const __m128 yaxis = CrossSse(zaxis, xaxis);
    const __m128 zero = _mm_setzero_ps();
    const __m128 xy01 = _mm_unpacklo_ps(xaxis, yaxis), z01 = _mm_unpacklo_ps(zaxis, zero);
    const __m128 xy23 = _mm_unpackhi_ps(xaxis, yaxis), z23 = _mm_unpackhi_ps(zaxis, zero);
    const __m128 row0 = _mm_movelh_ps(xy01, z01), row1 = _mm_movehl_ps(z01, xy01),
                 row2 = _mm_movelh_ps(xy23, z23);
    const __m128 dots = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(row0, _mm_set1_ps(eye.X)), _mm_mul_ps(row1, _mm_set1_ps(eye.Y))),
        _mm_mul_ps(row2, _mm_set1_ps(eye.Z)));
    // Lanes 0..2 negated (the sign bit flipped), lane 3 replaced by 1.
    const __m128 lanes012 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 row3 = _mm_xor_ps(_mm_and_ps(dots, lanes012), _mm_setr_ps(-0.0f, -0.0f, -0.0f, 1));
    _mm_storeu_ps(out, row0);
    _mm_storeu_ps(out + 4, row1);
    _mm_storeu_ps(out + 8, row2);
    _mm_storeu_ps(out + 12, row3);
}

inline void OrthoSse(float left, float right, float bottom, float top, float zNear, float zFar,
                     float* out) {
    const float depth = zNear - zFar;
    // (2 / (r - l), 2 / (t - b), 1 / (n - f), (l + r) / (l - r)) and
    // ((t + b) / (b - t), n / (n - f)).
    const __m128 q = _mm_div_ps(_mm_setr_ps(2, 2, 1, left + right),
                                _mm_setr_ps(right - left, top - bottom, depth, left - right));
    const __m128 p =
        _mm_div_ps(_mm_setr_ps(top + bottom, zNear, 0, 0), _mm_setr_ps(bottom - top, depth, 1, 1));
    const __m128 zero = _mm_setzero_ps();
    const __m128 lane1 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
    const __m128 lane2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
    _mm_storeu_ps(out, _mm_move_ss(zero, q));
    _mm_storeu_ps(out + 4, _mm_and_ps(q, lane1));
    _mm_storeu_ps(out + 8, _mm_and_ps(q, lane2));
    // (q3, p0, p1, 1)
    const __m128 q3p0 = _mm_shuffle_ps(q, p, _MM_SHUFFLE(0, 0, 3, 3)); // (q3, q3, p0, p0)
    const __m128 p1one =
        _mm_shuffle_ps(p, _mm_set_ss(1), _MM_SHUFFLE(0, 0, 1, 1)); // (p1, p1, 1, 1)
    _mm_storeu_ps(out + 12, _mm_shuffle_ps(q3p0, p1one, _MM_SHUFFLE(2, 0, 2, 0)));
}
#endif

inline void LookAt(Vector3 eye, Vector3 center, Vector3 up, float* out) {
#if defined(__SSE2__)
    LookAtSse(eye, center, up, out);
#else
    LookAtPortable(eye, center, up, out);
#endif
}

inline void Ortho(float left, float right, float bottom, float top, float zNear, float zFar,
                  float* out) {
#if defined(__SSE2__)
    OrthoSse(left, right, bottom, top, zNear, zFar, out);
#else
    OrthoPortable(left, right, bottom, top, zNear, zFar, out);
#endif
}

} // namespace kivo::detail
