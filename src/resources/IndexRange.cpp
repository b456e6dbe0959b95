#include "resources/IndexRange.hpp"

#include <algorithm>

#include "common/CpuDispatch.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo::detail {

namespace {

template <class I>
IndexRange PortableRange(std::span<const I> ind) {
    I lo = std::numeric_limits<I>::max(), hi = 0;
    for (const I k : ind) {
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    return ind.empty() ? IndexRange{} : IndexRange{lo, hi};
}

#if defined(__SSE2__)
// 16 bytes' worth of lanes at a time, two accumulators each for lowest and
// highest (the loads then do not wait on one another's minimum).
[[gnu::target("avx2")]] IndexRange Avx2Range(std::span<const std::uint32_t> ind) {
    const std::uint32_t* k = ind.data();
    const std::size_t n = ind.size();
    std::size_t i = 0;
    IndexRange range;
    if (n >= 16) {
        __m256i lo0 = _mm256_set1_epi32(-1), lo1 = lo0, hi0 = _mm256_setzero_si256(), hi1 = hi0;
        for (; i + 16 <= n; i += 16) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i + 8));
            lo0 = _mm256_min_epu32(lo0, a);
            hi0 = _mm256_max_epu32(hi0, a);
            lo1 = _mm256_min_epu32(lo1, b);
            hi1 = _mm256_max_epu32(hi1, b);
        }
        alignas(32) std::uint32_t lows[8], highs[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lows), _mm256_min_epu32(lo0, lo1));
        _mm256_store_si256(reinterpret_cast<__m256i*>(highs), _mm256_max_epu32(hi0, hi1));
        range = {*std::min_element(lows, lows + 8), *std::max_element(highs, highs + 8)};
    }
    const IndexRange tail = PortableRange(ind.subspan(i));
    return {std::min(range.lo, tail.lo), std::max(range.hi, tail.hi)};
}

[[gnu::target("avx2")]] IndexRange Avx2Range(std::span<const std::uint16_t> ind) {
    const std::uint16_t* k = ind.data();
    const std::size_t n = ind.size();
    std::size_t i = 0;
    IndexRange range;
    if (n >= 32) {
        __m256i lo0 = _mm256_set1_epi16(-1), lo1 = lo0, hi0 = _mm256_setzero_si256(), hi1 = hi0;
        for (; i + 32 <= n; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i + 16));
            lo0 = _mm256_min_epu16(lo0, a);
            hi0 = _mm256_max_epu16(hi0, a);
            lo1 = _mm256_min_epu16(lo1, b);
            hi1 = _mm256_max_epu16(hi1, b);
        }
        alignas(32) std::uint16_t lows[16], highs[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lows), _mm256_min_epu16(lo0, lo1));
        _mm256_store_si256(reinterpret_cast<__m256i*>(highs), _mm256_max_epu16(hi0, hi1));
        range = {*std::min_element(lows, lows + 16), *std::max_element(highs, highs + 16)};
    }
    const IndexRange tail = PortableRange(ind.subspan(i));
    return {std::min(range.lo, tail.lo), std::max(range.hi, tail.hi)};
}
#endif

template <class I>
IndexRange ChosenRange(std::span<const I> ind) {
#if defined(__SSE2__)
    using Kernel = IndexRange (*)(std::span<const I>);
    static const Kernel kernel = PickKernel<Kernel>(
        {{CpuFeature::Avx2, &Avx2Range}, {CpuFeature::Baseline, &PortableRange<I>}});
    return kernel(ind);
#else
    return PortableRange(ind);
#endif
}

} // namespace

IndexRange RangeOf(std::span<const std::uint16_t> ind) {
    return ChosenRange(ind);
}
IndexRange RangeOf(std::span<const std::uint32_t> ind) {
    return ChosenRange(ind);
}

namespace {

// Triangles at the start of each stretch that the guess looks at.
constexpr std::size_t kSampleTriangles = 512;

template <class I>
bool LooksBandedOf(std::span<const I> ind, std::size_t stretches, std::size_t vertices) {
    const std::size_t triangles = ind.size() / 3;
    std::size_t narrow = 0;
    for (std::size_t s = 0; s < stretches; ++s) {
        const std::size_t begin = triangles * s / stretches;
        const std::size_t count =
            std::min(kSampleTriangles, triangles * (s + 1) / stretches - begin);
        const IndexRange r = RangeOf(ind.subspan(3 * begin, 3 * count));
        narrow += !r.Empty() && r.hi - r.lo <= vertices / stretches ? 1 : 0;
    }
    return 2 * narrow >= stretches;
}

} // namespace

bool LooksBanded(std::span<const std::uint16_t> ind, std::size_t stretches, std::size_t vertices) {
    return LooksBandedOf(ind, stretches, vertices);
}
bool LooksBanded(std::span<const std::uint32_t> ind, std::size_t stretches, std::size_t vertices) {
    return LooksBandedOf(ind, stretches, vertices);
}

} // namespace kivo::detail
