#include "drawing/PngFilterChoice.hpp"

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo::detail {
namespace {

// The weight of None's sum against the others', in sixteenths.
constexpr std::uint64_t kNoneWeight = 9;

// |v| of a filtered byte read as signed: 0..128.
inline std::uint32_t Cost(std::uint8_t v) noexcept {
    return v < 128 ? v : 256u - v;
}

inline std::uint8_t Paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) noexcept {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

// The five filters of byte i (a: left, b: above, c: above left), with their costs.
inline void FilterByte(const std::uint8_t* row, const std::uint8_t* prior, std::size_t i,
                       std::uint8_t a, std::uint8_t c, std::uint8_t* out[5],
                       std::uint64_t cost[5]) noexcept {
    const std::uint8_t x = row[i];
    const std::uint8_t b = prior[i];
    const std::uint8_t v[5] = {x, static_cast<std::uint8_t>(x - a),
                               static_cast<std::uint8_t>(x - b),
                               static_cast<std::uint8_t>(x - ((a + b) >> 1)),
                               static_cast<std::uint8_t>(x - Paeth(a, b, c))};
    for (int k = 0; k < 5; ++k) {
        out[k][i] = v[k];
        cost[k] += Cost(v[k]);
    }
}

#if defined(__SSE2__)
// Sixteen bytes at a time from `i` (at least bpp) while they fit; returns where it stopped.
std::size_t FilterBlocks(const std::uint8_t* row, const std::uint8_t* prior, std::size_t i,
                         std::size_t n, std::size_t bpp, std::uint8_t* out[5],
                         std::uint64_t cost[5]) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i sums[5] = {zero, zero, zero, zero, zero};
    auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    // Paeth's prediction on eight 16-bit lanes.
    auto predict = [&](__m128i a, __m128i b, __m128i c) {
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(bc);
        const __m128i pb = abs16(ac);
        const __m128i pc = abs16(_mm_add_epi16(bc, ac));
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i useB = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), notA);
        const __m128i useC = _mm_andnot_si128(useB, notA);
        return _mm_or_si128(_mm_andnot_si128(notA, a),
                            _mm_or_si128(_mm_and_si128(useB, b), _mm_and_si128(useC, c)));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load(row + i);
        const __m128i a = load(row + i - bpp);
        const __m128i b = load(prior + i);
        const __m128i c = load(prior + i - bpp);
        // floor((a + b) / 2): the rounding-up average less the odd bit.
        const __m128i average =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i low = predict(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                    _mm_unpacklo_epi8(c, zero));
        const __m128i high = predict(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                     _mm_unpackhi_epi8(c, zero));
        const __m128i v[5] = {x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, average),
                              _mm_sub_epi8(x, _mm_packus_epi16(low, high))};
        for (int k = 0; k < 5; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[k] + i), v[k]);
            // min(v, -v) as unsigned bytes is |v| read as signed (128 stays 128).
            const __m128i magnitude = _mm_min_epu8(v[k], _mm_sub_epi8(zero, v[k]));
            sums[k] = _mm_add_epi64(sums[k], _mm_sad_epu8(magnitude, zero));
        }
    }
    for (int k = 0; k < 5; ++k) {
        cost[k] += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums[k])) +
                   static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums[k], 8)));
    }
    return i;
}
#endif

} // namespace

FilterChoice::FilterChoice(std::size_t length, std::size_t bpp)
    : length_(length), bpp_(bpp), buffers_(5 * (1 + length)) {
    for (std::uint8_t type = 0; type < 5; ++type) {
        buffers_[type * (1 + length)] = type;
    }
}

const std::uint8_t* FilterChoice::Filter(const std::uint8_t* row,
                                         const std::uint8_t* prior) noexcept {
    const std::size_t n = length_;
    const std::size_t bpp = bpp_ < n ? bpp_ : n;
    std::uint8_t* out[5];
    for (std::size_t k = 0; k < 5; ++k) {
        out[k] = buffers_.data() + k * (1 + n) + 1;
    }
    std::uint64_t cost[5] = {};
    // The first pixel has no left neighbour (a = c = 0).
    std::size_t i = 0;
    for (; i < bpp; ++i) {
        FilterByte(row, prior, i, 0, 0, out, cost);
    }
#if defined(__SSE2__)
    i = FilterBlocks(row, prior, i, n, bpp, out, cost);
#endif
    for (; i < n; ++i) {
        FilterByte(row, prior, i, row[i - bpp], prior[i - bpp], out, cost);
    }
    // None's sum counts 9/16: rows of a few flat colours (text, panels) are
    // smaller deflated unfiltered, their colours repeating byte for byte, than
    // as the differences the sum prefers. Rows of natural images, whose raw
    // bytes are large, never come near.
    cost[0] = cost[0] * kNoneWeight / 16;
    std::size_t best = 0;
    for (std::size_t type = 1; type < 5; ++type) {
        if (cost[type] < cost[best]) {
            best = type;
        }
    }
    return buffers_.data() + best * (1 + n);
}

} // namespace kivo::detail
