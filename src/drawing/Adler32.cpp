#include "drawing/Adler32.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo::detail {
namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes before the sums must be reduced to stay within 32 bits.
constexpr std::size_t kBlock = 5552;

#if defined(__SSE2__)
std::uint64_t Sum32(__m128i v) noexcept {
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

} // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t n) noexcept {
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
                before = _mm_add_epi32(before, sum);
                sum = _mm_add_epi32(sum, _mm_sad_epu8(x, zero));
                weighted = _mm_add_epi32(
                    weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), high),
                                            _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), low)));
            }
            const std::uint64_t count = vectors * 16;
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

} // namespace kivo::detail
