#include "resources/SmoothNormalLoops.hpp"

#include <algorithm>
#include <cstdint>

#include "common/CpuDispatch.hpp"
#include "kivo/KIVO.hpp"
#include "resources/IndexRange.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo::detail {

namespace {

// The first index of ind[i .. i + count) past the vertices, thrown.
template <class I>
[[noreturn]] void ThrowFirstBad(std::span<const float> pos, const I* k, std::size_t count,
                                const char* operation) {
    const std::size_t vertices = pos.size() / 3;
    const I* bad = std::find_if(k, k + count, [vertices](I v) { return v >= vertices; });
    ThrowOutside(operation, "pos", 3 * static_cast<std::int64_t>(*bad), pos.size());
}

#if defined(__SSE2__)
// (y, z, x, w) of v.
[[gnu::always_inline]] inline __m128 Yzx(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
}

// The cross product of CalcNormal in lanes x, y, z: (e1 * e2.yzx - e1.yzx *
// e2).yzx is Cross(e1, e2), the same products and differences lane by lane.
[[gnu::always_inline]] inline __m128 FaceOf(__m128 p0, __m128 p1, __m128 p2) {
    const __m128 e1 = _mm_sub_ps(p2, p1), e2 = _mm_sub_ps(p0, p1);
    return Yzx(_mm_sub_ps(_mm_mul_ps(e1, Yzx(e2)), _mm_mul_ps(Yzx(e1), e2)));
}

// Adds lanes x and y of f, and fz, to the sum at vertex k: an 8-byte and a
// 4-byte access each, so that no access spans two vertices (a load that
// overlapped part of a neighbour's recent store would wait for it).
[[gnu::always_inline]] inline void AddAt(float* n, std::size_t k, __m128 f, __m128 fz) {
    float* q = n + 3 * k;
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(q));
    _mm_storel_pi(reinterpret_cast<__m64*>(q), _mm_add_ps(xy, f));
    _mm_store_ss(q + 2, _mm_add_ss(_mm_load_ss(q + 2), fz));
}

// Vertex k's position in lanes x, y, z, for a vertex that has a float after it
// in pos (lane w holds it), or for any vertex.
struct WideCorner {
    [[gnu::always_inline]] __m128 operator()(const float* p, std::size_t k) const {
        return _mm_loadu_ps(p + 3 * k);
    }
};
struct AnyCorner {
    std::size_t wide; // the vertices below this are WideCorner's
    [[gnu::always_inline]] __m128 operator()(const float* p, std::size_t k) const {
        return k < wide ? _mm_loadu_ps(p + 3 * k)
                        : _mm_setr_ps(p[3 * k], p[3 * k + 1], p[3 * k + 2], 0);
    }
};

// Prefetching this many triangles ahead hides most of a miss to memory
// (measured on grids and shuffled grids of 1M and 16M triangles: 16 and 96
// were slower).
constexpr std::size_t kPrefetchTriangles = 48;

// A mesh with more positions and sums than the caches are likely to hold
// (4 MiB of them) has its triangles' positions and sums fetched ahead, in
// vertex order as well as scattered (the hardware's own prefetch follows a
// grid's rows only part of the way). In the caches, prefetching costs more
// than it saves.
constexpr std::size_t kLargeMesh = (std::size_t{4} << 20) / (6 * sizeof(float));

// Every vertex is the caller's, or only first .. first + count - 1.
// Own(k) is k when it is the caller's, else one of the caller's vertices.
struct AllVertices {
    [[gnu::always_inline]] bool operator()(std::size_t) const { return true; }
    [[gnu::always_inline]] std::size_t Own(std::size_t k) const { return k; }
};
struct VertexRange {
    std::size_t first, count;
    [[gnu::always_inline]] bool operator()(std::size_t k) const { return k - first < count; }
    [[gnu::always_inline]] std::size_t Own(std::size_t k) const {
        return k - first < count ? k : first;
    }
};

// The faces of triangles [i, end) of k (indices already checked), added in
// index order at those of their corners that are `mine`. With kAhead, the
// positions and sums of the triangle kPrefetchTriangles ahead are fetched
// into the cache first, while that triangle lies before `ahead` (the indices
// checked so far, less the distance).
template <bool kAhead, class I, class Corner, class Mine>
void AddRun(const float* p, const I* k, std::size_t i, std::size_t end, std::size_t ahead, float* n,
            Corner corner, Mine mine) {
    const auto add = [&](std::size_t t) {
        const std::size_t a = k[t], b = k[t + 1], c = k[t + 2];
        const bool ma = mine(a), mb = mine(b), mc = mine(c);
        if (!(ma || mb || mc)) {
            return;
        }
        const __m128 f = FaceOf(corner(p, a), corner(p, b), corner(p, c));
        const __m128 fz = _mm_movehl_ps(f, f);
        if (ma) {
            AddAt(n, a, f, fz);
        }
        if (mb) {
            AddAt(n, b, f, fz);
        }
        if (mc) {
            AddAt(n, c, f, fz);
        }
    };
    if constexpr (kAhead) {
        for (const std::size_t stop = std::min(end, ahead); i < stop; i += 3) {
            for (std::size_t v = 0; v < 3; ++v) {
                const std::size_t far = k[i + 3 * kPrefetchTriangles + v];
                _mm_prefetch(reinterpret_cast<const char*>(p + 3 * far), _MM_HINT_T0);
                // Another thread's sums stay out of this one's cache.
                _mm_prefetch(reinterpret_cast<const char*>(n + 3 * mine.Own(far)), _MM_HINT_T0);
            }
            add(i);
        }
    }
    for (; i < end; i += 3) {
        add(i);
    }
}

// Indices [i, end) of ind, inside `range`, added at the corners that are
// `mine`; ind[0 .. checked) are all below the vertices of pos. The fetch
// ahead (within the checked indices) for a mesh too large for the caches,
// the careful load for the last vertex when it is in range.
template <class I, class Mine>
void AddChecked(std::span<const float> pos, std::span<const I> ind, std::size_t i, std::size_t end,
                std::size_t checked, IndexRange range, float* n, Mine mine) {
    // Vertices that can be loaded as four floats inside pos.
    const std::size_t wide = pos.size() >= 4 ? (pos.size() - 4) / 3 + 1 : 0;
    const std::size_t ahead =
        checked >= 3 * kPrefetchTriangles ? checked - 3 * kPrefetchTriangles : 0;
    if (range.hi >= wide) {
        AddRun<false>(pos.data(), ind.data(), i, end, ahead, n, AnyCorner{wide}, mine);
    } else if (pos.size() / 3 > kLargeMesh) {
        AddRun<true>(pos.data(), ind.data(), i, end, ahead, n, WideCorner{}, mine);
    } else {
        AddRun<false>(pos.data(), ind.data(), i, end, ahead, n, WideCorner{}, mine);
    }
}
#endif

// Indices are checked a block of this many triangles at a time, one block
// ahead of the block whose faces are added (both still in the cache), so
// that the fetch ahead reads only checked indices.
constexpr std::size_t kCheckTriangles = 512;

template <class I>
void AddFacesOf(std::span<const float> pos, std::span<const I> ind, float* n,
                const char* operation) {
    const std::size_t vertices = pos.size() / 3;
    const std::size_t size = ind.size();
#if defined(__SSE2__)
    // The range of ind[from, from + a block), thrown for an index past the
    // vertices (the first such index of the array: every earlier block passed).
    const auto checkedRange = [&](std::size_t from) {
        const std::size_t to = std::min(size, from + 3 * kCheckTriangles);
        const IndexRange range = RangeOf(ind.subspan(from, to - from));
        if (range.hi >= vertices) {
            ThrowFirstBad(pos, ind.data() + from, to - from, operation);
        }
        return range;
    };
    IndexRange next = size != 0 ? checkedRange(0) : IndexRange{};
    for (std::size_t i = 0; i < size; i += 3 * kCheckTriangles) {
        const std::size_t end = std::min(size, i + 3 * kCheckTriangles);
        const IndexRange range = next;
        if (end < size) {
            next = checkedRange(end);
        }
        const std::size_t checked = std::min(size, end + 3 * kCheckTriangles);
        AddChecked(pos, ind, i, end, checked, range, n, AllVertices{});
    }
#else
    const float* p = pos.data();
    const auto at = [p](std::size_t k) { return Vector3{p[3 * k], p[3 * k + 1], p[3 * k + 2]}; };
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::size_t a = ind[i], b = ind[i + 1], c = ind[i + 2];
        if (std::max({a, b, c}) >= vertices) {
            ThrowFirstBad(pos, ind.data() + i, 3, operation);
        }
        const Vector3 p1 = at(b);
        const Vector3 face = Vector3::Cross(at(c) - p1, at(a) - p1);
        for (const std::size_t v : {a, b, c}) {
            n[3 * v] += face.X;
            n[3 * v + 1] += face.Y;
            n[3 * v + 2] += face.Z;
        }
    }
#endif
}

template <class I>
void AddFacesAtOf(std::span<const float> pos, std::span<const I> ind, std::size_t from,
                  std::size_t to, IndexRange range, float* n, std::size_t first, std::size_t last) {
#if defined(__SSE2__)
    if (range.lo >= first && range.hi < last) {
        AddChecked(pos, ind, from, to, ind.size(), range, n, AllVertices{});
    } else {
        AddChecked(pos, ind, from, to, ind.size(), range, n, VertexRange{first, last - first});
    }
#else
    const float* p = pos.data();
    const auto at = [p](std::size_t k) { return Vector3{p[3 * k], p[3 * k + 1], p[3 * k + 2]}; };
    const auto mine = [first, last](std::size_t k) { return k >= first && k < last; };
    for (std::size_t i = from; i < to; i += 3) {
        const std::size_t a = ind[i], b = ind[i + 1], c = ind[i + 2];
        if (!mine(a) && !mine(b) && !mine(c)) {
            continue;
        }
        const Vector3 p1 = at(b);
        const Vector3 face = Vector3::Cross(at(c) - p1, at(a) - p1);
        for (const std::size_t v : {a, b, c}) {
            if (mine(v)) {
                n[3 * v] += face.X;
                n[3 * v + 1] += face.Y;
                n[3 * v + 2] += face.Z;
            }
        }
    }
    static_cast<void>(range);
#endif
}

} // namespace

void AddFaces(std::span<const float> pos, std::span<const std::uint16_t> ind, float* n,
              const char* operation) {
    AddFacesOf(pos, ind, n, operation);
}

void AddFaces(std::span<const float> pos, std::span<const std::uint32_t> ind, float* n,
              const char* operation) {
    AddFacesOf(pos, ind, n, operation);
}

void AddFacesAt(std::span<const float> pos, std::span<const std::uint16_t> ind, std::size_t from,
                std::size_t to, IndexRange range, float* n, std::size_t first, std::size_t last) {
    AddFacesAtOf(pos, ind, from, to, range, n, first, last);
}

void AddFacesAt(std::span<const float> pos, std::span<const std::uint32_t> ind, std::size_t from,
                std::size_t to, IndexRange range, float* n, std::size_t first, std::size_t last) {
    AddFacesAtOf(pos, ind, from, to, range, n, first, last);
}

namespace {

// The sum at vertex k over its length, or (0, 0, 0) for a length of 0 or NaN.
void NormaliseOne(float* n, std::size_t k) {
    const Vector3 sum{n[3 * k], n[3 * k + 1], n[3 * k + 2]};
    const float length = sum.Length();
    const Vector3 u =
        length > 0 ? Vector3{sum.X / length, sum.Y / length, sum.Z / length} : Vector3{};
    n[3 * k] = u.X;
    n[3 * k + 1] = u.Y;
    n[3 * k + 2] = u.Z;
}

#if defined(__SSE2__)
// Vertices v[0 .. 3] (12 floats, three loads) to lanes x, y, z, normalised,
// and back.
[[gnu::always_inline]] inline void NormaliseFour(float* v) {
    const __m128 a = _mm_loadu_ps(v), b = _mm_loadu_ps(v + 4), c = _mm_loadu_ps(v + 8);
    const __m128 x =
        _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 3, 0)),
                       _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 y =
        _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                       _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 z =
        _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                       _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 length =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    const __m128 some = _mm_cmpgt_ps(length, _mm_setzero_ps());
    const __m128 ux = _mm_and_ps(some, _mm_div_ps(x, length)),
                 uy = _mm_and_ps(some, _mm_div_ps(y, length)),
                 uz = _mm_and_ps(some, _mm_div_ps(z, length));
    _mm_storeu_ps(v, _mm_shuffle_ps(_mm_shuffle_ps(ux, uy, _MM_SHUFFLE(0, 0, 0, 0)),
                                    _mm_shuffle_ps(uz, ux, _MM_SHUFFLE(1, 1, 0, 0)),
                                    _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(v + 4, _mm_shuffle_ps(_mm_shuffle_ps(uy, uz, _MM_SHUFFLE(1, 1, 1, 1)),
                                        _mm_shuffle_ps(ux, uy, _MM_SHUFFLE(2, 2, 2, 2)),
                                        _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(v + 8, _mm_shuffle_ps(_mm_shuffle_ps(uz, ux, _MM_SHUFFLE(3, 3, 2, 2)),
                                        _mm_shuffle_ps(uy, uz, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _MM_SHUFFLE(2, 0, 2, 0)));
}

void NormaliseSse(float* n, std::size_t first, std::size_t last) {
    std::size_t k = first;
    for (; k + 4 <= last; k += 4) {
        NormaliseFour(n + 3 * k);
    }
    for (; k < last; ++k) {
        NormaliseOne(n, k);
    }
}

// Two groups of four vertices at a time, one per 128-bit half (the shuffles
// of NormaliseFour act within each half): twice the divisions an instruction.
[[gnu::target("avx")]] __m256 LoadHalves(const float* lo, const float* hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
}
[[gnu::target("avx")]] void StoreHalves(float* lo, float* hi, __m256 v) {
    _mm_storeu_ps(lo, _mm256_castps256_ps128(v));
    _mm_storeu_ps(hi, _mm256_extractf128_ps(v, 1));
}

[[gnu::target("avx")]] void NormaliseAvx(float* n, std::size_t first, std::size_t last) {
    std::size_t k = first;
    for (; k + 8 <= last; k += 8) {
        float* v = n + 3 * k;
        const __m256 a = LoadHalves(v, v + 12), b = LoadHalves(v + 4, v + 16),
                     c = LoadHalves(v + 8, v + 20);
        const __m256 x = _mm256_shuffle_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 3, 0)),
                                           _mm256_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)),
                                           _MM_SHUFFLE(2, 0, 1, 0));
        const __m256 y = _mm256_shuffle_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                           _mm256_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                                           _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 z = _mm256_shuffle_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                           _mm256_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                                           _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z)));
        const __m256 some = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
        const __m256 ux = _mm256_and_ps(some, _mm256_div_ps(x, length)),
                     uy = _mm256_and_ps(some, _mm256_div_ps(y, length)),
                     uz = _mm256_and_ps(some, _mm256_div_ps(z, length));
        StoreHalves(v, v + 12,
                    _mm256_shuffle_ps(_mm256_shuffle_ps(ux, uy, _MM_SHUFFLE(0, 0, 0, 0)),
                                      _mm256_shuffle_ps(uz, ux, _MM_SHUFFLE(1, 1, 0, 0)),
                                      _MM_SHUFFLE(2, 0, 2, 0)));
        StoreHalves(v + 4, v + 16,
                    _mm256_shuffle_ps(_mm256_shuffle_ps(uy, uz, _MM_SHUFFLE(1, 1, 1, 1)),
                                      _mm256_shuffle_ps(ux, uy, _MM_SHUFFLE(2, 2, 2, 2)),
                                      _MM_SHUFFLE(2, 0, 2, 0)));
        StoreHalves(v + 8, v + 20,
                    _mm256_shuffle_ps(_mm256_shuffle_ps(uz, ux, _MM_SHUFFLE(3, 3, 2, 2)),
                                      _mm256_shuffle_ps(uy, uz, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(2, 0, 2, 0)));
    }
    for (; k + 4 <= last; k += 4) {
        NormaliseFour(n + 3 * k);
    }
    for (; k < last; ++k) {
        NormaliseOne(n, k);
    }
}
#endif

} // namespace

void NormaliseSums(float* n, std::size_t first, std::size_t last) {
#if defined(__SSE2__)
    using Kernel = void (*)(float*, std::size_t, std::size_t);
    static const Kernel kernel = PickKernel<Kernel>(
        {{CpuFeature::Avx, &NormaliseAvx}, {CpuFeature::Baseline, &NormaliseSse}});
    kernel(n, first, last);
#else
    for (std::size_t k = first; k < last; ++k) {
        NormaliseOne(n, k);
    }
#endif
}

} // namespace kivo::detail
