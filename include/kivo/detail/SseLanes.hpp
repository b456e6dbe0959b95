// Four float lanes for the SSE kernels of the matrix headers, in GCC and clang
// vector types: plain operators for the arithmetic, __builtin_shufflevector
// for the lane moves, so no intrinsic header reaches a user's translation
// unit. Each operation names the SSE instruction it stands for; the compiler
// may pick an equivalent one (pand for andps, shufps for movhlps).
#pragma once

#if defined(__SSE2__)
#include <cstring>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::detail {

using Lanes4 [[gnu::vector_size(16)]] = float;
using Ints4 [[gnu::vector_size(16)]] = int;

// Unaligned load and store of four floats (movups).
[[gnu::always_inline]] inline Lanes4 Load4(const float* p) {
    Lanes4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store4(float* p, Lanes4 v) {
    std::memcpy(p, &v, sizeof v);
}

// (x, x, x, x), (x, 0, 0, 0) and (0, 0, 0, 0).
[[gnu::always_inline]] inline Lanes4 Splat4(float x) {
    return Lanes4{x, x, x, x};
}
[[gnu::always_inline]] inline Lanes4 Scalar4(float x) {
    return Lanes4{x, 0, 0, 0};
}
[[gnu::always_inline]] inline Lanes4 Zero4() {
    return Lanes4{};
}

// The same 128 bits seen as four ints or four floats; no instruction.
[[gnu::always_inline]] inline Ints4 AsInts(Lanes4 v) {
    return __builtin_bit_cast(Ints4, v);
}
[[gnu::always_inline]] inline Lanes4 AsLanes(Ints4 v) {
    return __builtin_bit_cast(Lanes4, v);
}

// Bitwise and, exclusive or (andps, xorps).
[[gnu::always_inline]] inline Lanes4 And(Lanes4 a, Lanes4 b) {
    return AsLanes(AsInts(a) & AsInts(b));
}
[[gnu::always_inline]] inline Lanes4 Xor(Lanes4 a, Lanes4 b) {
    return AsLanes(AsInts(a) ^ AsInts(b));
}

// (a[I], a[J], b[K], b[L]): two lanes of a, then two of b (shufps).
template <int I, int J, int K, int L>
[[gnu::always_inline]] inline Lanes4 Shuffle(Lanes4 a, Lanes4 b) {
    static_assert(I >= 0 && I < 4 && J >= 0 && J < 4 && K >= 0 && K < 4 && L >= 0 && L < 4);
    return __builtin_shufflevector(a, b, I, J, K + 4, L + 4);
}

// Lane `Lane` of v in all four lanes. The integer shuffle (pshufd) names a
// separate destination, so no register copy precedes it as it does a float
// shuffle; it only moves bits.
template <int Lane>
[[gnu::always_inline]] inline Lanes4 Broadcast(Lanes4 v) {
    static_assert(Lane >= 0 && Lane < 4);
    const Ints4 bits = AsInts(v);
    return AsLanes(__builtin_shufflevector(bits, bits, Lane, Lane, Lane, Lane));
}

// (a0, b0, a1, b1) and (a2, b2, a3, b3) (unpcklps, unpckhps).
[[gnu::always_inline]] inline Lanes4 UnpackLo(Lanes4 a, Lanes4 b) {
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
}
[[gnu::always_inline]] inline Lanes4 UnpackHi(Lanes4 a, Lanes4 b) {
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
}

// (a0, a1, b0, b1): the low halves (movlhps); (b2, b3, a2, a3): the high
// half of b, then that of a (movhlps).
[[gnu::always_inline]] inline Lanes4 MoveLowHigh(Lanes4 a, Lanes4 b) {
    return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}
[[gnu::always_inline]] inline Lanes4 MoveHighLow(Lanes4 a, Lanes4 b) {
    return __builtin_shufflevector(a, b, 6, 7, 2, 3);
}

// (b0, a1, a2, a3) (movss).
[[gnu::always_inline]] inline Lanes4 MoveLow(Lanes4 a, Lanes4 b) {
    return __builtin_shufflevector(a, b, 4, 1, 2, 3);
}

// Lane 0 of a + b, a / b and sqrt(a), lanes 1..3 of a (addss, divss, sqrtss).
[[gnu::always_inline]] inline Lanes4 AddLow(Lanes4 a, Lanes4 b) {
    a[0] += b[0];
    return a;
}
[[gnu::always_inline]] inline Lanes4 DivideLow(Lanes4 a, Lanes4 b) {
    a[0] /= b[0];
    return a;
}
// The target's own builtin: __builtin_sqrtf would also test for a negative
// argument to set errno.
[[gnu::always_inline]] inline Lanes4 SqrtLow(Lanes4 a) {
    return __builtin_ia32_sqrtss(a);
}

// Rows a..d replaced by the columns of the 4x4 matrix they form.
[[gnu::always_inline]] inline void Transpose4(Lanes4& a, Lanes4& b, Lanes4& c, Lanes4& d) {
    const Lanes4 ab01 = UnpackLo(a, b), cd01 = UnpackLo(c, d);
    const Lanes4 ab23 = UnpackHi(a, b), cd23 = UnpackHi(c, d);
    a = MoveLowHigh(ab01, cd01);
    b = MoveHighLow(cd01, ab01);
    c = MoveLowHigh(ab23, cd23);
    d = MoveHighLow(cd23, ab23);
}

} // namespace kivo::detail
KIVO_DETAIL_EXPORT_END
#endif
