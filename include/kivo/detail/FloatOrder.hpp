// Arithmetic whose rounding no compiler flag changes. Each result is handed
// through an empty asm statement, so the compiler no longer sees how it was
// made: it cannot fuse a multiply and the add that uses it into an FMA, nor
// regroup a chain of sums, whatever -ffp-contract, -march or -O. The asm
// emits no instruction; the value only has to sit in a vector register,
// where it already is. (-ffast-math gives up more than the order, NaN and
// infinity among it, and is not covered.)
#pragma once

#include <type_traits>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::detail {

// Whether a T fits one vector register of what this file is compiled for.
template <class T>
constexpr bool kInRegister = sizeof(T) <= 16
#if defined(__AVX512F__)
                             || sizeof(T) <= 64
#elif defined(__AVX__)
                             || sizeof(T) <= 32
#endif
    ;

template <class T>
[[gnu::always_inline]] constexpr T Rounded(T value) {
    if (!std::is_constant_evaluated()) {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
        if constexpr (kInRegister<T>) {
            __asm__("" : "+v"(value));
        } else {
            __asm__("" : "+m"(value)); // a vector wider than the target: through memory
        }
#elif defined(__aarch64__)
        __asm__("" : "+w"(value));
#endif
    }
    return value;
}

// a * b, a + b and a - b, each rounded on its own. T is float, double or a
// vector type of them. The operands of a sum or difference pass the barrier
// too: one may be the caller's own product (KIVO::Translate(a * b, ...)),
// which the compiler would otherwise fuse with the addition once the inline
// operation is part of the caller's code. A product needs no such guard: no
// instruction fuses a product into a multiplication.
template <class T>
[[gnu::always_inline]] constexpr T Mul(T a, T b) {
    return Rounded(a * b);
}
template <class T>
[[gnu::always_inline]] constexpr T Add(T a, T b) {
    return Rounded(Rounded(a) + Rounded(b));
}
template <class T>
[[gnu::always_inline]] constexpr T Sub(T a, T b) {
    return Rounded(Rounded(a) - Rounded(b));
}

} // namespace kivo::detail
KIVO_DETAIL_EXPORT_END
