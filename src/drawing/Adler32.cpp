/*
 * Computes the Adler-32 checksum, where a is the running sum of the bytes and b adds up a after
 * each byte, both modulo 65521, with b in the upper 16 bits of the result. The two kernels give
 * the same value: each works block by block, vectors first and leftover bytes one at a time, and
 * reduces both sums after the block. Adler32 chooses a kernel on its first call and keeps it,
 * while Adler32With runs the one the caller names, which CanRun must have accepted.
 */
#include "drawing/Adler32.hpp"

#include <algorithm>

#include "common/CpuDispatch.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Depends on the architecture, not on the compile flags: the target attribute enables AVX2 for
// single functions, and the CPU is asked at run time.
#define KIVO_HAVE_AVX2_ADLER 1
#endif

namespace kivo::detail {
namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes before the sums must be reduced to stay within 32 bits.
constexpr std::size_t kBlock = 5552;

#if defined(__SSE2__)
// Adds the lanes in 64 bits, so the total of four 32-bit values cannot wrap.
std::uint64_t Sum32(__m128i v) noexcept {
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

// From adler 1 (a = 1, b = 0), the bytes 97 and 98 give a = 98, b = 98, then a = 196, b = 294,
// which packs to 0x012600C4. With n = 0 the given adler comes back unchanged.
std::uint32_t Adler32Baseline(std::uint32_t adler, const std::uint8_t* bytes,
                              std::size_t n) noexcept {
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    while (n > 0) {
        std::size_t block = std::min(n, kBlock);
        n -= block;
#if defined(__SSE2__)
        // Per 16 bytes x0..x15: a gains their sum; b gains 16 a (the a before
        // them) plus 16 x0 + 15 x1 + ... + 1 x15.
        const std::size_t vectors = block / 16;
        if (vectors > 0) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i high = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i low = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sum = zero;    // the bytes so far in this block
            __m128i before = zero; // the sums before each vector, added up
            __m128i weighted = zero;
            for (std::size_t i = 0; i < vectors; ++i, bytes += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
                // Must come before sum grows: each byte of an earlier vector counts 16 times more
                // in b for every later vector. If the first of two vectors sums to 10, before ends
                // at 10 and adds 160 to b.
                before = _mm_add_epi32(before, sum);
                // Against zero, the absolute differences are the bytes themselves, added up in two
                // groups of eight.
                sum = _mm_add_epi32(sum, _mm_sad_epu8(x, zero));
                weighted = _mm_add_epi32(
                    weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), high),
                                            _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), low)));
            }
            const std::uint64_t count = vectors * 16;
            // Uses a as it was at the start of the block, once per byte, so this line has to
            // precede the update of a.
            b += a * count + 16 * Sum32(before) + Sum32(weighted);
            a += Sum32(sum);
            block -= count;
        }
#endif
        for (; block > 0; --block, ++bytes) {
            a += *bytes;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    return static_cast<std::uint32_t>((b << 16) | a);
}

#ifdef KIVO_HAVE_AVX2_ADLER
// Folds the upper half onto the lower in 32-bit lanes, which the block limit keeps far from
// overflowing, and widens only the final sum.
__attribute__((target("avx2"))) std::uint64_t Sum32Avx2(__m256i v) noexcept {
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), half);
    return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

// Per 32 bytes x0..x31: a gains their sum; b gains 32 a (the a before them)
// plus 32 x0 + 31 x1 + ... + 1 x31, the weights multiplied in by maddubs
// (pairs of products, at most 255 x 63, fit 16 bits).
__attribute__((target("avx2"))) std::uint32_t
Adler32Avx2(std::uint32_t adler, const std::uint8_t* bytes, std::size_t n) noexcept {
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    while (n > 0) {
        std::size_t block = std::min(n, kBlock);
        n -= block;
        // A full block of 5552 bytes makes 173 vectors (5536 bytes) and leaves 16 bytes to the
        // scalar loop.
        const std::size_t vectors = block / 32;
        if (vectors > 0) {
            const __m256i zero = _mm256_setzero_si256();
            const __m256i ones = _mm256_set1_epi16(1);
            const __m256i weights =
                _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
            __m256i sum = zero;
            __m256i before = zero;
            __m256i weighted = zero;
            for (std::size_t i = 0; i < vectors; ++i, bytes += 32) {
                const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
                before = _mm256_add_epi32(before, sum);
                sum = _mm256_add_epi32(sum, _mm256_sad_epu8(x, zero));
                // maddubs reads its first operand as unsigned and its second as signed, so the
                // data must come first. Multiplying by ones then adds neighbouring 16-bit sums
                // into 32-bit lanes.
                weighted = _mm256_add_epi32(
                    weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
            }
            const std::uint64_t count = vectors * 32;
            b += a * count + 32 * Sum32Avx2(before) + Sum32Avx2(weighted);
            a += Sum32Avx2(sum);
            block -= count;
        }
        for (; block > 0; --block, ++bytes) {
            a += *bytes;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    // Both sums are below 65521 after a block, so each fits its 16 bits.
    return static_cast<std::uint32_t>((b << 16) | a);
}
#endif

using Adler32Fn = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t) noexcept;

} // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t n) noexcept {
    // A static local is initialized once, even when several threads make the first call together.
    static const Adler32Fn chosen = PickKernel<Adler32Fn>({
#ifdef KIVO_HAVE_AVX2_ADLER
        {CpuFeature::Avx2, Adler32Avx2},
#endif
        {CpuFeature::Baseline, Adler32Baseline}});
    return chosen(adler, bytes, n);
}

bool CanRun(Adler32Kernels kernels) noexcept {
#ifdef KIVO_HAVE_AVX2_ADLER
    return kernels == Adler32Kernels::Baseline || CpuHas(CpuFeature::Avx2);
#else
    return kernels == Adler32Kernels::Baseline;
#endif
}

// Does not ask the CPU itself: naming Avx2 on a processor without it would run illegal
// instructions. Where the AVX2 kernel is not built, every value runs the baseline.
std::uint32_t Adler32With(Adler32Kernels kernels, std::uint32_t adler, const std::uint8_t* bytes,
                          std::size_t n) noexcept {
#ifdef KIVO_HAVE_AVX2_ADLER
    if (kernels == Adler32Kernels::Avx2) {
        return Adler32Avx2(adler, bytes, n);
    }
#endif
    (void)kernels;
    return Adler32Baseline(adler, bytes, n);
}

} // namespace kivo::detail
