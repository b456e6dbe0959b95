#include "resources/SmoothNormalLoops.hpp"

#include <algorithm>

#include "kivo/KIVO.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kivo::detail {

namespace {

Vector3 At(const float* p, std::size_t k) {
    return {p[3 * k], p[3 * k + 1], p[3 * k + 2]};
}

void Add(float* n, std::size_t k, float x, float y, float z) {
    n[3 * k] += x;
    n[3 * k + 1] += y;
    n[3 * k + 2] += z;
}

// The first index of ind[i .. i + count) past the vertices, thrown.
template <class I>
[[noreturn]] void ThrowFirstBad(std::span<const float> pos, const I* k, std::size_t count,
                                const char* operation) {
    const std::size_t vertices = pos.size() / 3;
    const I* bad = std::find_if(k, k + count, [vertices](I v) { return v >= vertices; });
    ThrowOutside(operation, "pos", 3 * static_cast<std::int64_t>(*bad), pos.size());
}

template <class I>
void AddFace(const float* p, const I* k, float* n) {
    const Vector3 p1 = At(p, k[1]);
    const Vector3 face = Vector3::Cross(At(p, k[2]) - p1, At(p, k[0]) - p1);
    for (int v = 0; v < 3; ++v) {
        Add(n, k[v], face.X, face.Y, face.Z);
    }
}

#if defined(__SSE2__)
struct Lanes {
    __m128 x, y, z;
};

// x, y, z of the four vertices k[0], k[3], k[6], k[9] (each loaded with the
// float after it).
template <class I>
Lanes Corners(const float* p, const I* k) {
    const __m128 a = _mm_loadu_ps(p + 3 * std::size_t{k[0]}),
                 b = _mm_loadu_ps(p + 3 * std::size_t{k[3]}),
                 c = _mm_loadu_ps(p + 3 * std::size_t{k[6]}),
                 d = _mm_loadu_ps(p + 3 * std::size_t{k[9]});
    const __m128 ab = _mm_unpacklo_ps(a, b), cd = _mm_unpacklo_ps(c, d);
    return {_mm_movelh_ps(ab, cd), _mm_movehl_ps(cd, ab),
            _mm_movelh_ps(_mm_unpackhi_ps(a, b), _mm_unpackhi_ps(c, d))};
}
#endif

template <class I>
void AddFacesOf(std::span<const float> pos, std::span<const I> ind, float* n,
                const char* operation) {
    const std::size_t vertices = pos.size() / 3;
    // Vertices that can be loaded as four floats inside pos.
    const std::size_t wide = pos.size() >= 4 ? (pos.size() - 4) / 3 + 1 : 0;
    const float* p = pos.data();
    const I* k = ind.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 12 <= ind.size(); i += 12) {
        const I most = *std::max_element(k + i, k + i + 12);
        if (most >= wide) {
            if (most >= vertices) {
                ThrowFirstBad(pos, k + i, 12, operation);
            }
            for (std::size_t t = 0; t < 12; t += 3) {
                AddFace(p, k + i + t, n);
            }
            continue;
        }
        const Lanes p0 = Corners(p, k + i), p1 = Corners(p, k + i + 1), p2 = Corners(p, k + i + 2);
        const __m128 e1x = _mm_sub_ps(p2.x, p1.x), e1y = _mm_sub_ps(p2.y, p1.y),
                     e1z = _mm_sub_ps(p2.z, p1.z);
        const __m128 e2x = _mm_sub_ps(p0.x, p1.x), e2y = _mm_sub_ps(p0.y, p1.y),
                     e2z = _mm_sub_ps(p0.z, p1.z);
        alignas(16) float fx[4], fy[4], fz[4];
        _mm_store_ps(fx, _mm_sub_ps(_mm_mul_ps(e1y, e2z), _mm_mul_ps(e1z, e2y)));
        _mm_store_ps(fy, _mm_sub_ps(_mm_mul_ps(e1z, e2x), _mm_mul_ps(e1x, e2z)));
        _mm_store_ps(fz, _mm_sub_ps(_mm_mul_ps(e1x, e2y), _mm_mul_ps(e1y, e2x)));
        for (std::size_t t = 0; t < 4; ++t) {
            for (std::size_t v = 0; v < 3; ++v) {
                Add(n, k[i + 3 * t + v], fx[t], fy[t], fz[t]);
            }
        }
    }
#endif
    for (; i + 3 <= ind.size(); i += 3) {
        if (std::max({k[i], k[i + 1], k[i + 2]}) >= vertices) {
            ThrowFirstBad(pos, k + i, 3, operation);
        }
        AddFace(p, k + i, n);
    }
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

void NormaliseSums(float* n, std::size_t first, std::size_t last) {
    std::size_t k = first;
#if defined(__SSE2__)
    // Four vertices (12 floats, three loads) to lanes and back.
    for (; k + 4 <= last; k += 4) {
        float* v = n + 3 * k;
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
        const __m128 length = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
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
#endif
    for (; k < last; ++k) {
        const Vector3 sum = At(n, k);
        const float length = sum.Length();
        const Vector3 u =
            length > 0 ? Vector3{sum.X / length, sum.Y / length, sum.Z / length} : Vector3{};
        n[3 * k] = u.X;
        n[3 * k + 1] = u.Y;
        n[3 * k + 2] = u.Z;
    }
}

} // namespace kivo::detail
