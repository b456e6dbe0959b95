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
// v / |v|: a true square root, then the three divisions in one instruction.
inline Vector3 NormalizeSse(Vector3 v) {
    const __m128 q = _mm_div_ps(_mm_setr_ps(v.X, v.Y, v.Z, 0), _mm_set1_ps(v.Length()));
    return {_mm_cvtss_f32(q), _mm_cvtss_f32(_mm_shuffle_ps(q, q, 0x55)),
            _mm_cvtss_f32(_mm_movehl_ps(q, q))};
}

// Each element stored on its own: no narrow stores for a wide copy to wait on.
inline void LookAtSse(Vector3 eye, Vector3 center, Vector3 up, float* out) {
    const Vector3 zaxis = NormalizeSse(eye - center);
    const Vector3 xaxis = NormalizeSse(Vector3::Cross(up, zaxis));
    const Vector3 yaxis = Vector3::Cross(zaxis, xaxis);
    const float m[16] = {xaxis.X,
                         yaxis.X,
                         zaxis.X,
                         0,
                         xaxis.Y,
                         yaxis.Y,
                         zaxis.Y,
                         0,
                         xaxis.Z,
                         yaxis.Z,
                         zaxis.Z,
                         0,
                         -Vector3::Dot(xaxis, eye),
                         -Vector3::Dot(yaxis, eye),
                         -Vector3::Dot(zaxis, eye),
                         1};
    for (int i = 0; i < 16; ++i) {
        out[i] = m[i];
    }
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
