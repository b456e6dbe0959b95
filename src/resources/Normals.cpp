// CalcNormal and CreateNormal of KIVO.
#include "resources/Normals.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/CpuDispatch.hpp"
#include "kivo/KIVO.hpp"
#include "resources/NormalTriangle.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo {

namespace detail {

template <class I, class Sink>
void PortableLoop(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                  const Sink& sink) {
    const std::size_t vertices = WholeVertices(pos, nor);
    for (std::size_t i = 0; i + 3 <= ind.size(); i += 3) {
        Triangle(pos, ind, i, nor, vertices, sink);
    }
    RaggedTail(pos, ind, nor);
}

#if defined(__SSE2__)
namespace {

// x, y and z of four vertices (each loaded with one float after it) as lanes.
struct Corners {
    __m128 x, y, z;
};

inline Corners Transpose(__m128 a, __m128 b, __m128 c, __m128 d) {
    const __m128 ab = _mm_unpacklo_ps(a, b), cd = _mm_unpacklo_ps(c, d);
    return {_mm_movelh_ps(ab, cd), _mm_movehl_ps(cd, ab),
            _mm_movelh_ps(_mm_unpackhi_ps(a, b), _mm_unpackhi_ps(c, d))};
}

// Stores x, y (lanes 0, 1 or 2, 3 of xy) and z (lane 0 of z) at v[0..2].
inline void StoreLow(float* v, __m128 xy, __m128 z) {
    _mm_storel_pi(reinterpret_cast<__m64*>(v), xy);
    _mm_store_ss(v + 2, z);
}
inline void StoreHigh(float* v, __m128 xy, __m128 z) {
    _mm_storeh_pi(reinterpret_cast<__m64*>(v), xy);
    _mm_store_ss(v + 2, z);
}

// True when the 12 indices at k all name vertices below `wide` (> 0).
inline bool GroupInside(const std::uint16_t* k, std::size_t wide) {
    const __m128i last = _mm_set1_epi16(static_cast<short>(wide - 1));
    const __m128i over = _mm_or_si128(
        _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k)), last),
        _mm_subs_epu16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(k + 8)), last));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
}

// The same for 32-bit indices, compared as signed after flipping the sign bit.
inline bool GroupInside(const std::uint32_t* k, std::size_t wide) {
    const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i last =
        _mm_xor_si128(_mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(wide - 1))), sign);
    const auto over = [&](std::ptrdiff_t j) {
        return _mm_cmpgt_epi32(
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * j)), sign),
            last);
    };
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(over(0), over(1)), over(2))) == 0;
}

} // namespace

// Four triangles at a time, lane t holding triangle t: the same operations as
// the portable loop, so the same bits. A group with a vertex that cannot be
// loaded as four floats inside pos and nor goes through the portable path.
template <class I, class Sink>
void SseLoop(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
             const Sink& sink) {
    const std::size_t vertices = WholeVertices(pos, nor);
    const std::size_t wide = WideVertices<I>(pos, nor);
    const float* p = pos.data();
    float* n = nor.data();
    std::size_t i = 0;
    for (; i + 12 <= ind.size(); i += 12) {
        const I* k = ind.data() + i;
        if (wide == 0 || !GroupInside(k, wide)) {
            for (std::size_t t = 0; t < 12; t += 3) {
                Triangle(pos, ind, i + t, nor, vertices, sink);
            }
            continue;
        }
        const auto load = [p](std::size_t vertex) { return _mm_loadu_ps(p + 3 * vertex); };
        const Corners p0 = Transpose(load(k[0]), load(k[3]), load(k[6]), load(k[9]));
        const Corners p1 = Transpose(load(k[1]), load(k[4]), load(k[7]), load(k[10]));
        const Corners p2 = Transpose(load(k[2]), load(k[5]), load(k[8]), load(k[11]));
        const __m128 e1x = _mm_sub_ps(p2.x, p1.x), e1y = _mm_sub_ps(p2.y, p1.y),
                     e1z = _mm_sub_ps(p2.z, p1.z);
        const __m128 e2x = _mm_sub_ps(p0.x, p1.x), e2y = _mm_sub_ps(p0.y, p1.y),
                     e2z = _mm_sub_ps(p0.z, p1.z);
        const __m128 nx = _mm_sub_ps(_mm_mul_ps(e1y, e2z), _mm_mul_ps(e1z, e2y));
        const __m128 ny = _mm_sub_ps(_mm_mul_ps(e1z, e2x), _mm_mul_ps(e1x, e2z));
        const __m128 nz = _mm_sub_ps(_mm_mul_ps(e1x, e2y), _mm_mul_ps(e1y, e2x));
        const __m128 length = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
        const __m128 ux = _mm_div_ps(nx, length), uy = _mm_div_ps(ny, length),
                     uz = _mm_div_ps(nz, length);
        const __m128 xy01 = _mm_unpacklo_ps(ux, uy), xy23 = _mm_unpackhi_ps(ux, uy);
        const __m128 z1 = _mm_shuffle_ps(uz, uz, 0x55), z2 = _mm_movehl_ps(uz, uz),
                     z3 = _mm_shuffle_ps(uz, uz, 0xFF);
        StoreLow(sink.Target(n, k[0]), xy01, uz);
        StoreLow(sink.Target(n, k[1]), xy01, uz);
        StoreLow(sink.Target(n, k[2]), xy01, uz);
        StoreHigh(sink.Target(n, k[3]), xy01, z1);
        StoreHigh(sink.Target(n, k[4]), xy01, z1);
        StoreHigh(sink.Target(n, k[5]), xy01, z1);
        StoreLow(sink.Target(n, k[6]), xy23, z2);
        StoreLow(sink.Target(n, k[7]), xy23, z2);
        StoreLow(sink.Target(n, k[8]), xy23, z2);
        StoreHigh(sink.Target(n, k[9]), xy23, z3);
        StoreHigh(sink.Target(n, k[10]), xy23, z3);
        StoreHigh(sink.Target(n, k[11]), xy23, z3);
    }
    for (; i + 3 <= ind.size(); i += 3) {
        Triangle(pos, ind, i, nor, vertices, sink);
    }
    RaggedTail(pos, ind, nor);
}

// Eight triangles at a time with AVX2 (chosen at run time), lane t holding
// triangle t: the same operations as the portable loop without contraction
// into fused multiply-adds, so the same bits. A group with a vertex that
// cannot be loaded as four floats inside pos and nor goes through the
// portable path, which throws at its first bad access.
namespace {

// The four floats at p + low in the low half, at p + high in the high half.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 LoadPair(const float* p, std::size_t low,
                                                                   std::size_t high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 3 * low)),
                                _mm_loadu_ps(p + 3 * high), 1);
}

// x, y and z of the eight vertices k[0], k[3], ..., k[21] (each
// loaded with one float after it), triangle t in lane t.
template <class I>
[[gnu::target("avx2"), gnu::always_inline]] inline void
LoadCorners(const float* p, const I* k, __m256& x, __m256& y, __m256& z) {
    const __m256 a = LoadPair(p, k[0], k[12]), b = LoadPair(p, k[3], k[15]),
                 c = LoadPair(p, k[6], k[18]), d = LoadPair(p, k[9], k[21]);
    const __m256 ab = _mm256_unpacklo_ps(a, b), cd = _mm256_unpacklo_ps(c, d);
    x = _mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(1, 0, 1, 0));
    y = _mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 2, 3, 2));
    z = _mm256_shuffle_ps(_mm256_unpackhi_ps(a, b), _mm256_unpackhi_ps(c, d),
                          _MM_SHUFFLE(1, 0, 1, 0));
}

// Stores the normals of four triangles (x, y pairs in xy01 and xy23, z in
// uz) at the vertices k[v] whose bit 2v is set in `live`, in index order.
template <class I, class Sink>
[[gnu::target("avx2"), gnu::always_inline]] inline void
StoreFour(float* n, const I* k, const Sink& sink, std::uint32_t live, __m128 xy01, __m128 xy23,
          __m128 uz) {
    const __m128 z1 = _mm_shuffle_ps(uz, uz, 0x55), z2 = _mm_movehl_ps(uz, uz),
                 z3 = _mm_shuffle_ps(uz, uz, 0xFF);
    const auto store = [&](int v, bool high, __m128 xy, __m128 z) {
        if ((live >> (2 * v) & 1) != 0) {
            float* at = sink.Target(n, k[v]);
            if (high) {
                StoreHigh(at, xy, z);
            } else {
                StoreLow(at, xy, z);
            }
        }
    };
    for (int v = 0; v < 3; ++v) {
        store(v, false, xy01, uz);
    }
    for (int v = 3; v < 6; ++v) {
        store(v, true, xy01, z1);
    }
    for (int v = 6; v < 9; ++v) {
        store(v, false, xy23, z2);
    }
    for (int v = 9; v < 12; ++v) {
        store(v, true, xy23, z3);
    }
}

// Entries of a block of 24 (k[0..15] in low, k[16..23] in high) whose vertex
// comes again in one of the next kLookAhead entries of the same block: their
// store would be overwritten before the block ends, and a block whose indices
// are all valid cannot throw in between. Two bits per entry, as
// _mm256_movemask_epi8 gives them; entries 16..23 from bit 32 on.
constexpr int kLookAhead = 4;

// Entries v of low and high equal to entry v + s (entries of high past the
// block masked off), or-ed into again and againHigh.
template <int s>
[[gnu::target("avx2"), gnu::always_inline]] inline void
RepeatedAt(const std::uint16_t* k, __m256i low, __m128i high, __m256i& again, __m128i& againHigh) {
    const __m256i later = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + s));
    again = _mm256_or_si256(again, _mm256_cmpeq_epi16(low, later));
    const __m128i inside = _mm_srli_si128(_mm_set1_epi16(-1), 2 * s);
    againHigh = _mm_or_si128(
        againHigh, _mm_and_si128(inside, _mm_cmpeq_epi16(high, _mm_srli_si128(high, 2 * s))));
}

template <int... s>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t
RepeatedEntries(const std::uint16_t* k, __m256i low, __m128i high,
                std::integer_sequence<int, s...> /*shifts*/) {
    __m256i again = _mm256_setzero_si256();
    __m128i againHigh = _mm_setzero_si128();
    (RepeatedAt<s + 1>(k, low, high, again, againHigh), ...);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(again)) |
           std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(againHigh))} << 32;
}

// True when the 24 indices at k all name vertices below `wide` (> 0).
[[gnu::target("avx2"), gnu::always_inline]] inline bool BlockInside(const std::uint16_t* k,
                                                                    std::size_t wide) {
    const __m256i last = _mm256_set1_epi16(static_cast<short>(wide - 1));
    const __m256i over0 =
        _mm256_subs_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(k)), last);
    const __m128i over1 = _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16)),
                                         _mm256_castsi256_si128(last));
    return _mm256_testz_si256(over0, over0) && _mm_testz_si128(over1, over1);
}

[[gnu::target("avx2"), gnu::always_inline]] inline bool BlockInside(const std::uint32_t* k,
                                                                    std::size_t wide) {
    const __m256i last = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(wide - 1)));
    __m256i inside = _mm256_set1_epi32(-1);
    for (std::ptrdiff_t j = 0; j < 3; ++j) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + 8 * j));
        inside = _mm256_and_si256(inside, _mm256_cmpeq_epi32(_mm256_max_epu32(v, last), last));
    }
    return _mm256_movemask_epi8(inside) == -1;
}

// The entries of a valid block whose store is needed (two bits per entry):
// all but those a later entry of the block overwrites.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t
LiveEntries(const std::uint16_t* k) {
    const __m256i k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
    const __m128i k1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16));
    return ~RepeatedEntries(k, k0, k1, std::make_integer_sequence<int, kLookAhead>{});
}

// Bit v of an 8-bit mask at bits 2v and 2v + 1, the layout of the 16-bit
// masks above.
constexpr std::uint64_t SpreadToPairs(std::uint32_t mask) {
    std::uint64_t x = mask;
    x = (x | x << 4) & 0x0F0F;
    x = (x | x << 2) & 0x3333;
    x = (x | x << 1) & 0x5555;
    return x | x << 1;
}

// Lanes v of `entries` (the eight entries at k) equal to entry v + shift:
// from the entries that follow in the block when `next`, else from the
// lanes themselves, the lanes past the eight comparing with nothing.
template <int shift>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
RepeatedAfter(const std::uint32_t* k, __m256i entries, bool next) {
    if (next) {
        return _mm256_cmpeq_epi32(entries,
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + shift)));
    }
    const __m256i from = _mm256_setr_epi32(shift, shift + 1, shift + 2, shift + 3, shift + 4,
                                           shift + 5, shift + 6, shift + 7);
    const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(8), from);
    return _mm256_and_si256(
        inside, _mm256_cmpeq_epi32(entries, _mm256_permutevar8x32_epi32(entries, from)));
}

// Entries v of the eight at k repeated in one of the next kLookAhead entries
// (inside the block), one bit per entry.
template <int... s>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t
RepeatedLanes(const std::uint32_t* k, bool next, std::integer_sequence<int, s...> /*shifts*/) {
    const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
    __m256i again = _mm256_setzero_si256();
    ((again = _mm256_or_si256(again, RepeatedAfter<s + 1>(k, entries, next))), ...);
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(again)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t
LiveEntries(const std::uint32_t* k) {
    constexpr auto shifts = std::make_integer_sequence<int, kLookAhead>{};
    const std::uint64_t again = SpreadToPairs(RepeatedLanes(k, true, shifts)) |
                                SpreadToPairs(RepeatedLanes(k + 8, true, shifts)) << 16 |
                                SpreadToPairs(RepeatedLanes(k + 16, false, shifts)) << 32;
    return ~again;
}

} // namespace

template <class I, class Sink>
[[gnu::target("avx2")]] void Avx2Loop(std::span<const float> pos, std::span<const I> ind,
                                      std::span<float> nor, const Sink& sink) {
    const std::size_t vertices = WholeVertices(pos, nor);
    const std::size_t wide = WideVertices<I>(pos, nor);
    const float* p = pos.data();
    float* n = nor.data();
    std::size_t i = 0;
    for (; wide != 0 && i + 24 <= ind.size(); i += 24) {
        const I* k = ind.data() + i;
        if (!BlockInside(k, wide)) {
            for (std::size_t t = 0; t < 24; t += 3) {
                Triangle(pos, ind, i + t, nor, vertices, sink);
            }
            continue;
        }
        __m256 p0x, p0y, p0z, p1x, p1y, p1z, p2x, p2y, p2z;
        LoadCorners(p, k, p0x, p0y, p0z);
        LoadCorners(p, k + 1, p1x, p1y, p1z);
        LoadCorners(p, k + 2, p2x, p2y, p2z);
        const __m256 e1x = _mm256_sub_ps(p2x, p1x), e1y = _mm256_sub_ps(p2y, p1y),
                     e1z = _mm256_sub_ps(p2z, p1z);
        const __m256 e2x = _mm256_sub_ps(p0x, p1x), e2y = _mm256_sub_ps(p0y, p1y),
                     e2z = _mm256_sub_ps(p0z, p1z);
        const __m256 nx = _mm256_sub_ps(_mm256_mul_ps(e1y, e2z), _mm256_mul_ps(e1z, e2y));
        const __m256 ny = _mm256_sub_ps(_mm256_mul_ps(e1z, e2x), _mm256_mul_ps(e1x, e2z));
        const __m256 nz = _mm256_sub_ps(_mm256_mul_ps(e1x, e2y), _mm256_mul_ps(e1y, e2x));
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(ny, ny)), _mm256_mul_ps(nz, nz)));
        const __m256 ux = _mm256_div_ps(nx, length), uy = _mm256_div_ps(ny, length),
                     uz = _mm256_div_ps(nz, length);
        const __m256 xyLow = _mm256_unpacklo_ps(ux, uy), xyHigh = _mm256_unpackhi_ps(ux, uy);
        const std::uint64_t live = LiveEntries(k);
        StoreFour(n, k, sink, static_cast<std::uint32_t>(live), _mm256_castps256_ps128(xyLow),
                  _mm256_castps256_ps128(xyHigh), _mm256_castps256_ps128(uz));
        StoreFour(n, k + 12, sink, static_cast<std::uint32_t>(live >> 24),
                  _mm256_extractf128_ps(xyLow, 1), _mm256_extractf128_ps(xyHigh, 1),
                  _mm256_extractf128_ps(uz, 1));
    }
    for (; i + 3 <= ind.size(); i += 3) {
        Triangle(pos, ind, i, nor, vertices, sink);
    }
    RaggedTail(pos, ind, nor);
}

// The AVX-512 loop (NormalsAvx512.cpp) where the processor has it, else the
// AVX2 one, else the SSE one (chosen once per index type and store kind).
template <class I, class Sink>
void ChosenLoop(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                const Sink& sink) {
    using Loop =
        void (*)(std::span<const float>, std::span<const I>, std::span<float>, const Sink&);
    static const Loop loop =
        detail::PickKernel<Loop>({{detail::CpuFeature::Avx512vl, &Avx512Loop<I, Sink>},
                                  {detail::CpuFeature::Avx2, &Avx2Loop<I, Sink>},
                                  {detail::CpuFeature::Baseline, &SseLoop<I, Sink>}});
    loop(pos, ind, nor, sink);
}
#endif

template <class I>
void CreateNormalInto(std::span<const float> pos, std::span<const I> ind, std::span<float> nor) {
#if defined(__SSE2__)
    ChosenLoop(pos, ind, nor, AllVertices{});
#else
    PortableLoop(pos, ind, nor, AllVertices{});
#endif
}

template <class I, class Stores>
void CreateNormalPart(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                      const Stores& stores) {
#if defined(__SSE2__)
    ChosenLoop(pos, ind, nor, stores);
#else
    PortableLoop(pos, ind, nor, stores);
#endif
}

// The single loops, by name, for the tests and the benchmarks.
void CreateNormalPortable(std::span<const float> pos, std::span<const std::uint16_t> ind,
                          std::span<float> nor) {
    PortableLoop(pos, ind, nor, AllVertices{});
}
void CreateNormalPortable(std::span<const float> pos, std::span<const std::uint32_t> ind,
                          std::span<float> nor) {
    PortableLoop(pos, ind, nor, AllVertices{});
}
#if defined(__SSE2__)
void CreateNormalSse(std::span<const float> pos, std::span<const std::uint16_t> ind,
                     std::span<float> nor) {
    SseLoop(pos, ind, nor, AllVertices{});
}
void CreateNormalSse(std::span<const float> pos, std::span<const std::uint32_t> ind,
                     std::span<float> nor) {
    SseLoop(pos, ind, nor, AllVertices{});
}
void CreateNormalAvx2(std::span<const float> pos, std::span<const std::uint16_t> ind,
                      std::span<float> nor) {
    Avx2Loop(pos, ind, nor, AllVertices{});
}
void CreateNormalAvx2(std::span<const float> pos, std::span<const std::uint32_t> ind,
                      std::span<float> nor) {
    Avx2Loop(pos, ind, nor, AllVertices{});
}
#endif

template void CreateNormalInto(std::span<const float>, std::span<const std::uint16_t>,
                               std::span<float>);
template void CreateNormalInto(std::span<const float>, std::span<const std::uint32_t>,
                               std::span<float>);
template void CreateNormalPart(std::span<const float>, std::span<const std::uint16_t>,
                               std::span<float>, const AllVertices&);
template void CreateNormalPart(std::span<const float>, std::span<const std::uint32_t>,
                               std::span<float>, const AllVertices&);
template void CreateNormalPart(std::span<const float>, std::span<const std::uint16_t>,
                               std::span<float>, const OwnedVertices&);
template void CreateNormalPart(std::span<const float>, std::span<const std::uint32_t>,
                               std::span<float>, const OwnedVertices&);
template void CreateNormalPart(std::span<const float>, std::span<const std::uint16_t>,
                               std::span<float>, const BandedStores&);
template void CreateNormalPart(std::span<const float>, std::span<const std::uint32_t>,
                               std::span<float>, const BandedStores&);

} // namespace detail

void KIVO::CalcNormal(std::span<const float> pos, std::span<const std::uint16_t> ind,
                      std::int32_t idx, std::span<float> nor) {
    detail::CheckedTriangle(pos, ind, idx, nor, "KIVO::CalcNormal");
}

void KIVO::CalcNormal(std::span<const float> pos, std::span<const std::uint32_t> ind,
                      std::int32_t idx, std::span<float> nor) {
    detail::CheckedTriangle(pos, ind, idx, nor, "KIVO::CalcNormal");
}

} // namespace kivo
