#include "drawing/PngFilters.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo::detail {
namespace {

void UnfilterSub(std::uint8_t* row, std::size_t length, std::size_t bpp) noexcept {
    std::size_t i = bpp;
#if defined(__SSE2__)
    // A running sum over pixels: within a block of four pixels, add the block
    // shifted by one and by two pixels, then the last pixel of the block before.
    if (bpp == 4) {
        __m128i carry = _mm_setzero_si128();
        for (i = 0; i + 16 <= length; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
            carry = _mm_shuffle_epi32(x, 0xFF);
        }
        i = std::max<std::size_t>(i, bpp);
    } else if (bpp == 3) {
        // Four pixels in the low 12 bytes of each block; only those 12 are stored
        // (the top 4 are the next block's input). Reads up to 4 bytes past the
        // row, which the padding covers.
        __m128i carry = _mm_setzero_si128();
        std::size_t done = 0;
        for (; done + 12 <= length; done += 12) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + done));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
            x = _mm_add_epi8(x, carry);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + done), x);
            const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 8)));
            std::memcpy(row + done + 8, &high, 4);
            // Bytes 9..11 (the fourth pixel) to every pixel slot.
            const __m128i last = _mm_srli_si128(_mm_slli_si128(x, 4), 13);
            carry = _mm_or_si128(last, _mm_slli_si128(last, 3));
            carry = _mm_or_si128(carry, _mm_slli_si128(carry, 6));
        }
        i = std::max<std::size_t>(done, bpp);
    }
#endif
    for (; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
    }
}

void UnfilterUp(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
    for (std::size_t i = 0; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    }
}

void UnfilterAverage(std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                     std::size_t bpp) noexcept {
    for (std::size_t i = 0; i < bpp && i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
    }
    for (std::size_t i = bpp; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
    }
}

std::uint8_t Paeth(int a, int b, int c) noexcept {
    const int p = b - c;
    const int q = a - c;
    const int pa = std::abs(p);
    const int pb = std::abs(q);
    const int pc = std::abs(p + q);
    if (pa <= pb && pa <= pc) {
        return static_cast<std::uint8_t>(a);
    }
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

#if defined(__SSE2__)
// One pixel of 3 or 4 bytes at a time, the bytes side by side in 16-bit lanes:
// the predictor is chosen per byte exactly as the scalar Paeth does. Loads 4
// bytes per pixel (one past a 3-byte pixel, inside the padding) and stores
// exactly `bpp`.
std::size_t UnfilterPaethSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                              std::size_t bpp) noexcept {
    const __m128i zero = _mm_setzero_si128();
    auto load = [&](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
    };
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    // The first pixel has no left neighbour: a = c = 0, so b is the prediction.
    __m128i a = _mm_add_epi8(load(row), load(prior));
    a = _mm_and_si128(a, _mm_set1_epi16(0xFF));
    __m128i c = load(prior);
    const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
    std::memcpy(row, &first, bpp);
    std::size_t i = bpp;
    for (; i + bpp <= length; i += bpp) {
        const __m128i b = load(prior + i);
        const __m128i p = _mm_sub_epi16(b, c);
        const __m128i q = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(p);
        const __m128i pb = abs16(q);
        const __m128i pc = abs16(_mm_add_epi16(p, q));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i useA = _mm_cmpeq_epi16(smallest, pa);
        const __m128i useB = _mm_andnot_si128(useA, _mm_cmpeq_epi16(smallest, pb));
        const __m128i useC = _mm_andnot_si128(_mm_or_si128(useA, useB), _mm_set1_epi16(-1));
        const __m128i predicted = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(useA, a), _mm_and_si128(useB, b)), _mm_and_si128(useC, c));
        a = _mm_and_si128(_mm_add_epi16(load(row + i), predicted), _mm_set1_epi16(0xFF));
        const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
        std::memcpy(row + i, &bytes, bpp);
        c = b;
    }
    return i;
}
#endif

void UnfilterPaeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                   std::size_t bpp) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    if ((bpp == 3 || bpp == 4) && length >= bpp) {
        i = UnfilterPaethSse2(row, prior, length, bpp);
    }
#endif
    for (; i < bpp && i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    }
    for (; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
    }
}

} // namespace

bool UnfilterRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t length, std::size_t bpp) noexcept {
    switch (type) {
    case 0:
        return true;
    case 1:
        UnfilterSub(row, length, bpp);
        return true;
    case 2:
        UnfilterUp(row, prior, length);
        return true;
    case 3:
        UnfilterAverage(row, prior, length, bpp);
        return true;
    case 4:
        UnfilterPaeth(row, prior, length, bpp);
        return true;
    default:
        return false;
    }
}

} // namespace kivo::detail
