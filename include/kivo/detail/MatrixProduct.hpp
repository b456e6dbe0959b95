// The 4x4 product behind Multiply, Scale and the rotations, on row-major
// arrays of 16 floats, in a portable form and an SSE form that gives the same
// bits: entry (i, j) of a x b is ((a_i1 b_1j + a_i2 b_2j) + a_i3 b_3j) + a_i4 b_4j
// in single precision. Both read a and b whole before writing out, so out may
// be either of them.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo::detail {

inline void ProductPortable(const float* a, const float* b, float* out) {
    float r[16];
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                           a[4 * i + 3] * b[12 + j];
        }
    }
    std::memcpy(out, r, sizeof r);
}

#if defined(__SSE2__)
// Lane `Lane` of v in all four lanes. The integer shuffle names a separate
// destination, so no register copy precedes it as it does a float shuffle;
// it only moves bits.
template <int Lane>
[[gnu::always_inline]] inline __m128 Broadcast(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Lane * 0x55));
}

// The float shuffle, which the compiler folds when v is built from scalars.
template <int Lane>
[[gnu::always_inline]] inline __m128 BroadcastFloat(__m128 v) {
    return _mm_shuffle_ps(v, v, Lane * 0x55);
}

// Lane `Lane` of a row of a: by the integer shuffle when the row was loaded
// from memory, by the float shuffle when it is built from scalars.
template <bool Loaded, int Lane>
[[gnu::always_inline]] inline __m128 RowEntry(__m128 row) {
    if constexpr (Loaded) {
        return Broadcast<Lane>(row);
    } else {
        return BroadcastFloat<Lane>(row);
    }
}

// Row i of a x b is a_i1 (row 1 of b) + a_i2 (row 2 of b) + ...
template <bool Loaded>
inline __m128 ProductRow(__m128 a, __m128 b1, __m128 b2, __m128 b3, __m128 b4) {
    __m128 sum = _mm_mul_ps(RowEntry<Loaded, 0>(a), b1);
    sum = _mm_add_ps(sum, _mm_mul_ps(RowEntry<Loaded, 1>(a), b2));
    sum = _mm_add_ps(sum, _mm_mul_ps(RowEntry<Loaded, 2>(a), b3));
    return _mm_add_ps(sum, _mm_mul_ps(RowEntry<Loaded, 3>(a), b4));
}

// a x b with the rows of a in registers: Loaded when they come from memory,
// not when they are built from scalars.
template <bool Loaded>
inline void ProductSse(__m128 a1, __m128 a2, __m128 a3, __m128 a4, const float* b, float* out) {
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
#endif

// The product the library uses.
inline void Product(const float* a, const float* b, float* out) {
#if defined(__SSE2__)
    ProductSse(a, b, out);
#else
    ProductPortable(a, b, out);
#endif
}

} // namespace kivo::detail
