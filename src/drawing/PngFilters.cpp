#include "drawing/PngFilters.hpp"

#include <cstdlib>
#include <cstring>

#include "common/CpuDispatch.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <smmintrin.h>
#define KIVO_HAVE_SSE2_UNFILTER 1
#endif

namespace kivo::detail {
namespace {

// The portable loops, for any bytes per pixel.

// Each loop starts at byte `from` (the vector loops finish a row with them).
void SubPortable(std::uint8_t* row, std::size_t length, std::size_t bpp,
                 std::size_t from = 0) noexcept {
    for (std::size_t i = from < bpp ? bpp : from; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
    }
}

void UpPortable(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
    for (std::size_t i = 0; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    }
}

void AveragePortable(std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                     std::size_t bpp, std::size_t from = 0) noexcept {
    std::size_t i = from;
    for (; i < bpp && i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
    }
    for (; i < length; ++i) {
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

void PaethPortable(std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                   std::size_t bpp, std::size_t from = 0) noexcept {
    std::size_t i = from;
    for (; i < bpp && i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    }
    for (; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
    }
}

bool UnfilterPortable(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                      std::size_t length, std::size_t bpp) noexcept {
    switch (type) {
    case 0:
        return true;
    case 1:
        SubPortable(row, length, bpp);
        return true;
    case 2:
        UpPortable(row, prior, length);
        return true;
    case 3:
        AveragePortable(row, prior, length, bpp);
        return true;
    case 4:
        PaethPortable(row, prior, length, bpp);
        return true;
    default:
        return false;
    }
}

#ifdef KIVO_HAVE_SSE2_UNFILTER
// The pixel loops keep one pixel's bytes in the low 16-bit lanes of a
// register; a 3-byte pixel is loaded as 4 bytes (the fourth lane is carried
// along and never stored), which the row padding covers.
template <std::size_t Bpp>
__m128i LoadPixel(const std::uint8_t* p) noexcept {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

template <std::size_t Bpp>
void StorePixel(std::uint8_t* p, __m128i v) noexcept {
    const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    std::memcpy(p, &bytes, Bpp);
}

// x + prediction, both in 16-bit lanes of 0..255: a byte add keeps the sum
// modulo 256 in the low byte and leaves the high byte zero.
inline __m128i AddModulo256(__m128i x, __m128i prediction) noexcept {
    return _mm_add_epi8(x, prediction);
}

// Sub for 4-byte pixels: a running sum over sixteen bytes at a time (add the
// block shifted by one and by two pixels, then the last pixel of the block
// before).
void Sub4Sse2(std::uint8_t* row, std::size_t length) noexcept {
    __m128i carry = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
        carry = _mm_shuffle_epi32(x, 0xFF);
    }
    for (i = i < 4 ? 4 : i; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - 4]);
    }
}

// Sub for 3-byte pixels, one pixel per step: the running sum is one add deep.
void Sub3Sse2(std::uint8_t* row, std::size_t length) noexcept {
    __m128i a = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        a = AddModulo256(LoadPixel<3>(row + i), a);
        StorePixel<3>(row + i, a);
    }
    SubPortable(row, length, 3, i);
}

void UpSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    UpPortable(row + i, prior + i, length - i);
}

// Average: (a + b) >> 1 in 16-bit lanes, so no byte overflows.
template <std::size_t Bpp>
void AverageSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
    __m128i a = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + Bpp <= length; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(prior + i);
        a = AddModulo256(LoadPixel<Bpp>(row + i), _mm_srli_epi16(_mm_add_epi16(a, b), 1));
        StorePixel<Bpp>(row + i, a);
    }
    AveragePortable(row, prior, length, Bpp, i);
}

// Paeth with p = b - c and q = a - c: pa = |p|, pb = |q|, pc = |p + q|; a is
// taken when pa is no larger than both, else b when pb <= pc, else c. For the
// first pixel a = c = 0, which predicts b as the filter defines. Only q and
// what follows wait for the pixel to the left.
template <std::size_t Bpp>
void PaethSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    __m128i a = zero;
    __m128i c = zero;
    std::size_t i = 0;
    for (; i + Bpp <= length; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(prior + i);
        const __m128i x = LoadPixel<Bpp>(row + i);
        const __m128i p = _mm_sub_epi16(b, c);
        const __m128i pa = abs16(p);
        const __m128i bc = _mm_xor_si128(b, c);
        const __m128i q = _mm_sub_epi16(a, c);
        const __m128i pb = abs16(q);
        const __m128i pc = abs16(_mm_add_epi16(p, q));
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i bOrC = _mm_xor_si128(b, _mm_and_si128(bc, _mm_cmpgt_epi16(pb, pc)));
        const __m128i predicted = _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, bOrC), notA));
        a = AddModulo256(x, predicted);
        StorePixel<Bpp>(row + i, a);
        c = b;
    }
    PaethPortable(row, prior, length, Bpp, i);
}

// The same choice with one-instruction absolute values and blends.
template <std::size_t Bpp>
__attribute__((target("sse4.1"))) void PaethSse41(std::uint8_t* row, const std::uint8_t* prior,
                                                  std::size_t length) noexcept {
    __m128i a = _mm_setzero_si128();
    __m128i c = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + Bpp <= length; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(prior + i);
        const __m128i x = LoadPixel<Bpp>(row + i);
        const __m128i p = _mm_sub_epi16(b, c);
        const __m128i pa = _mm_abs_epi16(p);
        const __m128i q = _mm_sub_epi16(a, c);
        const __m128i pb = _mm_abs_epi16(q);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(p, q));
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i bOrC = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
        a = AddModulo256(x, _mm_blendv_epi8(a, bOrC, notA));
        StorePixel<Bpp>(row + i, a);
        c = b;
    }
    PaethPortable(row, prior, length, Bpp, i);
}

template <UnfilterKernels Kernels>
bool UnfilterSse2(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                  std::size_t length, std::size_t bpp) noexcept {
    if (bpp != 3 && bpp != 4) {
        if (type == 2) {
            UpSse2(row, prior, length);
            return true;
        }
        return UnfilterPortable(type, row, prior, length, bpp);
    }
    switch (type) {
    case 0:
        return true;
    case 1:
        bpp == 4 ? Sub4Sse2(row, length) : Sub3Sse2(row, length);
        return true;
    case 2:
        UpSse2(row, prior, length);
        return true;
    case 3:
        bpp == 4 ? AverageSse2<4>(row, prior, length) : AverageSse2<3>(row, prior, length);
        return true;
    case 4:
        if constexpr (Kernels == UnfilterKernels::Sse41) {
            bpp == 4 ? PaethSse41<4>(row, prior, length) : PaethSse41<3>(row, prior, length);
        } else {
            bpp == 4 ? PaethSse2<4>(row, prior, length) : PaethSse2<3>(row, prior, length);
        }
        return true;
    default:
        return false;
    }
}
#endif

using UnfilterFn = bool (*)(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t,
                            std::size_t) noexcept;

} // namespace

bool CanRun(UnfilterKernels kernels) noexcept {
#ifdef KIVO_HAVE_SSE2_UNFILTER
    return kernels != UnfilterKernels::Sse41 || CpuHas(CpuFeature::Sse41);
#else
    return kernels == UnfilterKernels::Portable;
#endif
}

bool UnfilterRowWith(UnfilterKernels kernels, std::uint8_t type, std::uint8_t* row,
                     const std::uint8_t* prior, std::size_t length, std::size_t bpp) noexcept {
#ifdef KIVO_HAVE_SSE2_UNFILTER
    if (kernels == UnfilterKernels::Sse41) {
        return UnfilterSse2<UnfilterKernels::Sse41>(type, row, prior, length, bpp);
    }
    if (kernels == UnfilterKernels::Sse2) {
        return UnfilterSse2<UnfilterKernels::Sse2>(type, row, prior, length, bpp);
    }
#endif
    return UnfilterPortable(type, row, prior, length, bpp);
}

bool UnfilterRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t length, std::size_t bpp) noexcept {
    static const UnfilterFn chosen = PickKernel<UnfilterFn>({
#ifdef KIVO_HAVE_SSE2_UNFILTER
        {CpuFeature::Sse41, UnfilterSse2<UnfilterKernels::Sse41>},
        {CpuFeature::Baseline, UnfilterSse2<UnfilterKernels::Sse2>},
#else
        {CpuFeature::Baseline, UnfilterPortable},
#endif
    });
    return chosen(type, row, prior, length, bpp);
}

} // namespace kivo::detail
