// The AVX-512 triangle loop of KIVO::CreateNormal (AVX-512F and VL, chosen at
// run time by Normals.cpp).
#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/NormalTriangle.hpp"
#include "resources/Normals.hpp"

#if defined(__SSE2__)
#include <immintrin.h>

// Every function of this file is compiled for AVX-512F, VL and AVX2.
#define KIVO_AVX512 gnu::target("avx512f,avx512vl,avx2")

// GCC 12's AVX-512 intrinsics pass an undefined vector as the merge operand
// that their full mask never uses, and its flow analysis then warns that the
// vector may be used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace kivo::detail {

namespace {

// The four floats at p + 3k for four vertices, one in each 128-bit lane.
[[KIVO_AVX512, gnu::always_inline]] inline __m512
LoadQuad(const float* p, std::size_t k0, std::size_t k1, std::size_t k2, std::size_t k3) {
    const __m512 low = _mm512_castps128_ps512(_mm_loadu_ps(p + 3 * k0));
    return _mm512_insertf32x4(
        _mm512_insertf32x4(_mm512_insertf32x4(low, _mm_loadu_ps(p + 3 * k1), 1),
                           _mm_loadu_ps(p + 3 * k2), 2),
        _mm_loadu_ps(p + 3 * k3), 3);
}

// x, y and z of the sixteen vertices k[0], k[3], ..., k[45] (each loaded with
// one float after it), triangle t in lane t.
template <class I>
[[KIVO_AVX512, gnu::always_inline]] inline void LoadCorners(const float* p, const I* k, __m512& x,
                                                            __m512& y, __m512& z) {
    // Lane j of a, b, c and d holds triangles 4j, 4j + 1, 4j + 2 and 4j + 3.
    const __m512 a = LoadQuad(p, k[0], k[12], k[24], k[36]);
    const __m512 b = LoadQuad(p, k[3], k[15], k[27], k[39]);
    const __m512 c = LoadQuad(p, k[6], k[18], k[30], k[42]);
    const __m512 d = LoadQuad(p, k[9], k[21], k[33], k[45]);
    const __m512 ab = _mm512_unpacklo_ps(a, b), cd = _mm512_unpacklo_ps(c, d);
    x = _mm512_shuffle_ps(ab, cd, _MM_SHUFFLE(1, 0, 1, 0));
    y = _mm512_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 2, 3, 2));
    z = _mm512_shuffle_ps(_mm512_unpackhi_ps(a, b), _mm512_unpackhi_ps(c, d),
                          _MM_SHUFFLE(1, 0, 1, 0));
}

// True when the 48 indices at k all name vertices below `wide` (> 0).
[[KIVO_AVX512, gnu::always_inline]] inline bool BlockInside(const std::uint32_t* k,
                                                            std::size_t wide) {
    const __m512i last = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(wide - 1)));
    const __mmask16 over = _mm512_cmpgt_epu32_mask(_mm512_loadu_si512(k), last) |
                           _mm512_cmpgt_epu32_mask(_mm512_loadu_si512(k + 16), last) |
                           _mm512_cmpgt_epu32_mask(_mm512_loadu_si512(k + 32), last);
    return over == 0;
}

[[KIVO_AVX512, gnu::always_inline]] inline bool BlockInside(const std::uint16_t* k,
                                                            std::size_t wide) {
    const __m256i last = _mm256_set1_epi16(static_cast<short>(wide - 1));
    const __m256i* at = reinterpret_cast<const __m256i*>(k);
    const __m256i over =
        _mm256_or_si256(_mm256_or_si256(_mm256_subs_epu16(_mm256_loadu_si256(at), last),
                                        _mm256_subs_epu16(_mm256_loadu_si256(at + 1), last)),
                        _mm256_subs_epu16(_mm256_loadu_si256(at + 2), last));
    return _mm256_testz_si256(over, over) != 0;
}

// Stores the normals of triangles 4j .. 4j + 3 (lanes 0..2 of the 128-bit
// lane j of u[0..3]) at the vertices k[12j .. 12j + 11], in index order, one
// three-lane store each.
template <int j, class I, class Sink>
[[KIVO_AVX512, gnu::always_inline]] inline void StoreLane(float* n, const I* k, const Sink& sink,
                                                          const __m512 (&u)[4]) {
    for (int r = 0; r < 4; ++r) {
        __m128 normal = j == 0 ? _mm512_castps512_ps128(u[r]) : _mm512_extractf32x4_ps(u[r], j);
        // Extracted once into a register: left to itself, the compiler folds
        // the extraction into each of the three stores (a shuffle each).
        asm("" : "+v"(normal));
        for (int v = 0; v < 3; ++v) {
            const std::size_t vertex = k[12 * j + 3 * r + v];
            if constexpr (requires { sink.Lanes(vertex); }) {
                // No store at all where the sink takes none.
                _mm_mask_storeu_ps(n + 3 * vertex, static_cast<__mmask8>(sink.Lanes(vertex)),
                                   normal);
            } else {
                _mm_mask_storeu_ps(sink.Target(n, vertex), 0x7, normal);
            }
        }
    }
}

// The three corners of sixteen triangles, triangle t in lane t.
struct Corners {
    __m512 p0x, p0y, p0z, p1x, p1y, p1z, p2x, p2y, p2z;
};

template <class I>
[[KIVO_AVX512, gnu::always_inline]] inline Corners LoadBlock(const float* p, const I* k) {
    Corners c;
    LoadCorners(p, k, c.p0x, c.p0y, c.p0z);
    LoadCorners(p, k + 1, c.p1x, c.p1y, c.p1z);
    LoadCorners(p, k + 2, c.p2x, c.p2y, c.p2z);
    return c;
}

// The unit normals of the sixteen triangles, triangle 4j + r as lanes 0..2 of
// the 128-bit lane j of u[r].
[[KIVO_AVX512, gnu::always_inline]] inline void UnitNormals(const Corners& c, __m512 (&u)[4]) {
    const __m512 e1x = _mm512_sub_ps(c.p2x, c.p1x), e1y = _mm512_sub_ps(c.p2y, c.p1y),
                 e1z = _mm512_sub_ps(c.p2z, c.p1z);
    const __m512 e2x = _mm512_sub_ps(c.p0x, c.p1x), e2y = _mm512_sub_ps(c.p0y, c.p1y),
                 e2z = _mm512_sub_ps(c.p0z, c.p1z);
    const __m512 nx = _mm512_sub_ps(_mm512_mul_ps(e1y, e2z), _mm512_mul_ps(e1z, e2y));
    const __m512 ny = _mm512_sub_ps(_mm512_mul_ps(e1z, e2x), _mm512_mul_ps(e1x, e2z));
    const __m512 nz = _mm512_sub_ps(_mm512_mul_ps(e1x, e2y), _mm512_mul_ps(e1y, e2x));
    const __m512 length = _mm512_sqrt_ps(_mm512_add_ps(
        _mm512_add_ps(_mm512_mul_ps(nx, nx), _mm512_mul_ps(ny, ny)), _mm512_mul_ps(nz, nz)));
    const __m512 ux = _mm512_div_ps(nx, length), uy = _mm512_div_ps(ny, length),
                 uz = _mm512_div_ps(nz, length);
    const __m512 xyLow = _mm512_unpacklo_ps(ux, uy), xyHigh = _mm512_unpackhi_ps(ux, uy);
    const __m512 zLow = _mm512_unpacklo_ps(uz, uz), zHigh = _mm512_unpackhi_ps(uz, uz);
    u[0] = _mm512_shuffle_ps(xyLow, zLow, _MM_SHUFFLE(1, 0, 1, 0));
    u[1] = _mm512_shuffle_ps(xyLow, zLow, _MM_SHUFFLE(3, 2, 3, 2));
    u[2] = _mm512_shuffle_ps(xyHigh, zHigh, _MM_SHUFFLE(1, 0, 1, 0));
    u[3] = _mm512_shuffle_ps(xyHigh, zHigh, _MM_SHUFFLE(3, 2, 3, 2));
}

// Sixteen triangles at a time, lane t holding triangle t: the same operations
// as the portable loop without contraction into fused multiply-adds, so the
// same bits. Each normal goes to its vertex with one masked store of three
// floats, in index order, so a later triangle's store replaces an earlier
// one's as in the portable loop. A block with a vertex that cannot be loaded
// as four floats inside pos and nor goes through the portable path, which
// throws at its first bad access.
template <class I, class Sink>
[[KIVO_AVX512]] void Loop(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                          const Sink& sink) {
    const std::size_t vertices = WholeVertices(pos, nor);
    const std::size_t wide = WideVertices<I>(pos, nor);
    const float* p = pos.data();
    float* n = nor.data();
    const I* k = ind.data();
    std::size_t i = 0;
    while (wide != 0 && i + 48 <= ind.size()) {
        if (!BlockInside(k + i, wide)) {
            for (std::size_t t = 0; t < 48; t += 3) {
                Triangle(pos, ind, i + t, nor, vertices, sink);
            }
            i += 48;
            continue;
        }
        // A run of blocks inside pos and nor, software-pipelined: the corners
        // of the next block are loaded before the normals of this one are
        // stored (pos and nor are separate arrays), so that their loads
        // overlap this block's arithmetic.
        Corners c = LoadBlock(p, k + i);
        for (bool more = true; more; i += 48) {
            const std::size_t next = i + 48;
            more = next + 48 <= ind.size() && BlockInside(k + next, wide);
            __m512 u[4];
            UnitNormals(c, u);
            if (more) {
                c = LoadBlock(p, k + next);
            }
            StoreLane<0>(n, k + i, sink, u);
            StoreLane<1>(n, k + i, sink, u);
            StoreLane<2>(n, k + i, sink, u);
            StoreLane<3>(n, k + i, sink, u);
        }
    }
    for (; i + 3 <= ind.size(); i += 3) {
        Triangle(pos, ind, i, nor, vertices, sink);
    }
    RaggedTail(pos, ind, nor);
}

} // namespace

// The loop above, compiled for AVX-512, called from code compiled without it.
template <class I, class Sink>
void Avx512Loop(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                const Sink& sink) {
    Loop(pos, ind, nor, sink);
}

void CreateNormalAvx512(std::span<const float> pos, std::span<const std::uint16_t> ind,
                        std::span<float> nor) {
    Avx512Loop(pos, ind, nor, AllVertices{});
}
void CreateNormalAvx512(std::span<const float> pos, std::span<const std::uint32_t> ind,
                        std::span<float> nor) {
    Avx512Loop(pos, ind, nor, AllVertices{});
}

#define KIVO_INSTANTIATE(I, Sink)                                                                  \
    template void Avx512Loop(std::span<const float>, std::span<const I>, std::span<float>,         \
                             const Sink&);
KIVO_INSTANTIATE(std::uint16_t, AllVertices)
KIVO_INSTANTIATE(std::uint32_t, AllVertices)
KIVO_INSTANTIATE(std::uint16_t, OwnedVertices)
KIVO_INSTANTIATE(std::uint32_t, OwnedVertices)
KIVO_INSTANTIATE(std::uint16_t, BandedStores)
KIVO_INSTANTIATE(std::uint32_t, BandedStores)
#undef KIVO_INSTANTIATE

} // namespace kivo::detail

#undef KIVO_AVX512
#endif
