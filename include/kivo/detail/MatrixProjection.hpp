// The view and orthographic matrices as row-major arrays of 16 floats: the
// portable forms are the Matrix4x4 constructions, the SSE forms give the same
// bits with three divisions (or six) in one or two instructions.
#pragma once

#include <cstring>

#include "kivo/Numerics.hpp"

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
// (a.x b.x + a.y b.y) + a.z b.z in lane 0.
inline __m128 Dot3(__m128 a, __m128 b) {
    const __m128 p = _mm_mul_ps(a, b);
    return _mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, 0x55)), _mm_movehl_ps(p, p));
}

// v / |v| in lanes 0..2 (true square root and division).
inline __m128 Normalize3(__m128 v) {
    const __m128 length = _mm_sqrt_ss(Dot3(v, v));
    return _mm_div_ps(v, _mm_shuffle_ps(length, length, 0x00));
}

// a x b in lanes 0..2: (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline __m128 Cross3(__m128 a, __m128 b) {
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_zxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 a_zxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
}

// Lane 3 of `axis` replaced by lane 0 of `w`.
inline __m128 WithW(__m128 axis, __m128 w) {
    const __m128 zw = _mm_shuffle_ps(axis, w, _MM_SHUFFLE(0, 0, 2, 2)); // (z, z, w, w)
    return _mm_shuffle_ps(axis, zw, _MM_SHUFFLE(2, 0, 1, 0));
}

inline void LookAtSse(Vector3 eye, Vector3 center, Vector3 up, float* out) {
    const __m128 e = _mm_setr_ps(eye.X, eye.Y, eye.Z, 0);
    const __m128 c = _mm_setr_ps(center.X, center.Y, center.Z, 0);
    const __m128 u = _mm_setr_ps(up.X, up.Y, up.Z, 0);
    const __m128 zaxis = Normalize3(_mm_sub_ps(e, c));
    const __m128 xaxis = Normalize3(Cross3(u, zaxis));
    const __m128 yaxis = Cross3(zaxis, xaxis);
    const __m128 sign = _mm_set_ss(-0.0f);
    // The axes as rows with -(axis . eye) in lane 3; the transpose is the matrix.
    __m128 r0 = WithW(xaxis, _mm_xor_ps(Dot3(xaxis, e), sign));
    __m128 r1 = WithW(yaxis, _mm_xor_ps(Dot3(yaxis, e), sign));
    __m128 r2 = WithW(zaxis, _mm_xor_ps(Dot3(zaxis, e), sign));
    __m128 r3 = _mm_setr_ps(0, 0, 0, 1);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, r3);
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
