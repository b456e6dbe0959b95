// The 4x4 product behind Multiply, Scale and the rotations, and the rows of
// the scaling and rotation matrices (the one place they are written).
//
// Entry (i, j) of a x b is ((a_i1 b_1j + a_i2 b_2j) + a_i3 b_3j) + a_i4 b_4j,
// every step rounded to single precision on its own: Matrix4x4::Multiply is
// the portable form, ProductSse four lanes at a time, and the AVX kernels of
// src/matrix (chosen at run time) two or four rows at a time, all with the
// same bits. Each reads a and b whole before writing out, so out may be
// either of them.
#pragma once

#include <cstring>

#include "kivo/Numerics.hpp"
#include "kivo/detail/FloatOrder.hpp"

#include "kivo/detail/SseLanes.hpp"

namespace kivo {

namespace detail {

constexpr float Dot4(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                     float b4) {
    return Add(Add(Add(Mul(a1, b1), Mul(a2, b2)), Mul(a3, b3)), Mul(a4, b4));
}

} // namespace detail

constexpr Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    using detail::Dot4;
    return {Dot4(a.M11, a.M12, a.M13, a.M14, b.M11, b.M21, b.M31, b.M41),
            Dot4(a.M11, a.M12, a.M13, a.M14, b.M12, b.M22, b.M32, b.M42),
            Dot4(a.M11, a.M12, a.M13, a.M14, b.M13, b.M23, b.M33, b.M43),
            Dot4(a.M11, a.M12, a.M13, a.M14, b.M14, b.M24, b.M34, b.M44),
            Dot4(a.M21, a.M22, a.M23, a.M24, b.M11, b.M21, b.M31, b.M41),
            Dot4(a.M21, a.M22, a.M23, a.M24, b.M12, b.M22, b.M32, b.M42),
            Dot4(a.M21, a.M22, a.M23, a.M24, b.M13, b.M23, b.M33, b.M43),
            Dot4(a.M21, a.M22, a.M23, a.M24, b.M14, b.M24, b.M34, b.M44),
            Dot4(a.M31, a.M32, a.M33, a.M34, b.M11, b.M21, b.M31, b.M41),
            Dot4(a.M31, a.M32, a.M33, a.M34, b.M12, b.M22, b.M32, b.M42),
            Dot4(a.M31, a.M32, a.M33, a.M34, b.M13, b.M23, b.M33, b.M43),
            Dot4(a.M31, a.M32, a.M33, a.M34, b.M14, b.M24, b.M34, b.M44),
            Dot4(a.M41, a.M42, a.M43, a.M44, b.M11, b.M21, b.M31, b.M41),
            Dot4(a.M41, a.M42, a.M43, a.M44, b.M12, b.M22, b.M32, b.M42),
            Dot4(a.M41, a.M42, a.M43, a.M44, b.M13, b.M23, b.M33, b.M43),
            Dot4(a.M41, a.M42, a.M43, a.M44, b.M14, b.M24, b.M34, b.M44)};
}

// std::cos and std::sin of a float are cosf and sinf; the builtins name them
// without <cmath>.
inline Matrix4x4 Matrix4x4::CreateRotationX(float radians) {
    const float c = __builtin_cosf(radians), s = __builtin_sinf(radians);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

inline Matrix4x4 Matrix4x4::CreateRotationY(float radians) {
    const float c = __builtin_cosf(radians), s = __builtin_sinf(radians);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

inline Matrix4x4 Matrix4x4::CreateRotationZ(float radians) {
    const float c = __builtin_cosf(radians), s = __builtin_sinf(radians);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

constexpr Matrix4x4 Matrix4x4::CreateScale(float x, float y, float z) {
    return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}

namespace detail {

// Matrix4x4::Multiply on row-major arrays of 16 floats.
inline void ProductPortable(const float* a, const float* b, float* out) {
    Matrix4x4 x, y;
    std::memcpy(static_cast<void*>(&x), a, sizeof x);
    std::memcpy(static_cast<void*>(&y), b, sizeof y);
    const Matrix4x4 r = Matrix4x4::Multiply(x, y);
    std::memcpy(out, static_cast<const void*>(&r), sizeof r);
}

#if defined(__SSE2__)
// Lane `Lane` of a row of a: by the integer shuffle when the row was loaded
// from memory, by the float shuffle (which the compiler folds) when it is
// built from scalars.
template <bool Loaded, int Lane>
[[gnu::always_inline]] inline __m128 RowEntry(__m128 row) {
    if constexpr (Loaded) {
        return Broadcast<Lane>(row);
    } else {
        return _mm_shuffle_ps(row, row, Lane * 0x55);
    }
}

// Row i of a x b is a_i1 (row 1 of b) + a_i2 (row 2 of b) + ...
template <bool Loaded>
[[gnu::always_inline]] inline __m128 ProductRow(__m128 a, __m128 b1, __m128 b2, __m128 b3,
                                                __m128 b4) {
    __m128 sum = Mul(RowEntry<Loaded, 0>(a), b1);
    sum = Add(sum, Mul(RowEntry<Loaded, 1>(a), b2));
    sum = Add(sum, Mul(RowEntry<Loaded, 2>(a), b3));
    return Add(sum, Mul(RowEntry<Loaded, 3>(a), b4));
}

// a x b with the rows of a in registers: Loaded when they come from memory,
// not when they are built from scalars.
template <bool Loaded>
[[gnu::always_inline]] inline void ProductSse(__m128 a1, __m128 a2, __m128 a3, __m128 a4,
                                              const float* b, float* out) {
    const __m128 b1 = _mm_loadu_ps(b), b2 = _mm_loadu_ps(b + 4), b3 = _mm_loadu_ps(b + 8),
                 b4 = _mm_loadu_ps(b + 12);
    const __m128 r1 = ProductRow<Loaded>(a1, b1, b2, b3, b4),
                 r2 = ProductRow<Loaded>(a2, b1, b2, b3, b4),
                 r3 = ProductRow<Loaded>(a3, b1, b2, b3, b4),
                 r4 = ProductRow<Loaded>(a4, b1, b2, b3, b4);
    _mm_storeu_ps(out, r1);
    _mm_storeu_ps(out + 4, r2);
    _mm_storeu_ps(out + 8, r3);
    _mm_storeu_ps(out + 12, r4);
}

inline void ProductSse(const float* a, const float* b, float* out) {
    ProductSse<true>(_mm_loadu_ps(a), _mm_loadu_ps(a + 4), _mm_loadu_ps(a + 8),
                     _mm_loadu_ps(a + 12), b, out);
}

// r x src for a transform r built from scalars, into src.
[[gnu::always_inline]] inline void ProductBefore(const Matrix4x4& r, float* src) {
    ProductSse<false>(
        _mm_setr_ps(r.M11, r.M12, r.M13, r.M14), _mm_setr_ps(r.M21, r.M22, r.M23, r.M24),
        _mm_setr_ps(r.M31, r.M32, r.M33, r.M34), _mm_setr_ps(r.M41, r.M42, r.M43, r.M44), src, src);
}
#else
inline void ProductBefore(const Matrix4x4& r, float* src) {
    ProductPortable(&r.M11, src, src);
}
#endif

#if defined(__AVX__)
// Two rows at a time in 8-lane vectors (GCC and clang vector types, so no
// intrinsic header): lanes 0..3 hold row i, lanes 4..7 row i + 1.
using Float4 [[gnu::vector_size(16)]] = float;
using Float8 [[gnu::vector_size(32)]] = float;

// Entry k of both rows, each in its own half.
template <int K>
[[gnu::always_inline]] inline Float8 PairEntry(Float8 rows) {
    return __builtin_shufflevector(rows, rows, K, K, K, K, 4 + K, 4 + K, 4 + K, 4 + K);
}

[[gnu::always_inline]] inline Float8 Twice(const float* row) {
    Float4 r;
    std::memcpy(&r, row, sizeof r);
    return __builtin_shufflevector(r, r, 0, 1, 2, 3, 0, 1, 2, 3);
}

// Rows i and i + 1 of a x b, summed as ProductRow does.
[[gnu::always_inline]] inline Float8 ProductPair(Float8 a, Float8 b1, Float8 b2, Float8 b3,
                                                 Float8 b4) {
    Float8 sum = Mul(PairEntry<0>(a), b1);
    sum = Add(sum, Mul(PairEntry<1>(a), b2));
    sum = Add(sum, Mul(PairEntry<2>(a), b3));
    return Add(sum, Mul(PairEntry<3>(a), b4));
}

[[gnu::always_inline]] inline void ProductAvx(const float* a, const float* b, float* out) {
    Float8 a01, a23;
    std::memcpy(&a01, a, sizeof a01);
    std::memcpy(&a23, a + 8, sizeof a23);
    const Float8 b1 = Twice(b), b2 = Twice(b + 4), b3 = Twice(b + 8), b4 = Twice(b + 12);
    const Float8 r01 = ProductPair(a01, b1, b2, b3, b4), r23 = ProductPair(a23, b1, b2, b3, b4);
    std::memcpy(out, &r01, sizeof r01);
    std::memcpy(out + 8, &r23, sizeof r23);
}
#endif

// The product the library uses for two arrays: the widest form the compiler
// targets.
[[gnu::always_inline]] inline void Product(const float* a, const float* b, float* out) {
#if defined(__AVX__)
    ProductAvx(a, b, out);
#elif defined(__SSE2__)
    ProductSse(a, b, out);
#else
    ProductPortable(a, b, out);
#endif
}

} // namespace detail

} // namespace kivo
