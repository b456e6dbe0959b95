// One triangle of CalcNormal and CreateNormal, checked and unchecked, and the
// vertex counts the wide loops test their blocks against (Normals.cpp,
// NormalsAvx512.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kivo/KIVO.hpp"

namespace kivo::detail {

inline constexpr const char* kCreateNormal = "KIVO::CreateNormal";

// One triangle with every access checked, in the order reads of ind, reads of
// pos, then the stores of U at a, b and c.
template <class I>
void CheckedTriangle(std::span<const float> pos, std::span<const I> ind, std::int64_t idx,
                     std::span<float> nor, const char* operation) {
    const auto index = [&](std::int64_t i) -> std::int64_t {
        if (i < 0 || i >= static_cast<std::int64_t>(ind.size())) {
            ThrowOutside(operation, "ind", i, ind.size());
        }
        return 3 * static_cast<std::int64_t>(ind[static_cast<std::size_t>(i)]);
    };
    const auto read = [&](std::int64_t i) {
        if (i >= static_cast<std::int64_t>(pos.size())) {
            ThrowOutside(operation, "pos", i, pos.size());
        }
        return pos[static_cast<std::size_t>(i)];
    };
    const auto store = [&](std::int64_t i, float value) {
        if (i >= static_cast<std::int64_t>(nor.size())) {
            ThrowOutside(operation, "nor", i, nor.size());
        }
        nor[static_cast<std::size_t>(i)] = value;
    };
    const std::int64_t a = index(idx), b = index(idx + 1), c = index(idx + 2);
    const Vector3 p0{read(a), read(a + 1), read(a + 2)};
    const Vector3 p1{read(b), read(b + 1), read(b + 2)};
    const Vector3 p2{read(c), read(c + 1), read(c + 2)};
    const Vector3 u = Vector3::Normalize(Vector3::Cross(p2 - p1, p0 - p1));
    for (const std::int64_t k : {a, b, c}) {
        store(k, u.X);
        store(k + 1, u.Y);
        store(k + 2, u.Z);
    }
}

// Vertices whose three floats lie inside both pos and nor.
inline std::size_t WholeVertices(std::span<const float> pos, std::span<float> nor) {
    return std::min(pos.size(), nor.size()) / 3;
}

// The number of vertices that indices of type I can name: 2^bits, or every
// vertex when I is as wide as std::size_t (32-bit indices on 32-bit targets).
template <class I>
constexpr std::size_t NameableVertices() {
    if constexpr (sizeof(I) < sizeof(std::size_t)) {
        return std::size_t{1} << (8 * sizeof(I));
    } else {
        return SIZE_MAX;
    }
}

// Vertices k that can be loaded as four floats inside pos and nor (3k + 4 <=
// both sizes); for 16-bit indices at most 65536, so the count less one fits
// 16 bits.
template <class I>
std::size_t WideVertices(std::span<const float> pos, std::span<float> nor) {
    const std::size_t limit = std::min(pos.size(), nor.size());
    constexpr std::size_t most = NameableVertices<I>();
    return limit >= 4 ? std::min<std::size_t>((limit - 4) / 3 + 1, most) : 0;
}

// Triangle ind[i..i+2] of a loop whose i + 2 < ind.size(): unchecked accesses
// when its vertices lie inside pos and nor, the checked path (which throws)
// otherwise.
template <class I, class Sink>
inline void Triangle(std::span<const float> pos, std::span<const I> ind, std::size_t i,
                     std::span<float> nor, std::size_t vertices, const Sink& sink) {
    const std::size_t k0 = ind[i], k1 = ind[i + 1], k2 = ind[i + 2];
    if (k0 >= vertices || k1 >= vertices || k2 >= vertices) {
        CheckedTriangle(pos, ind, static_cast<std::int64_t>(i), nor, kCreateNormal);
        return;
    }
    const float* p = pos.data();
    float* n = nor.data();
    const Vector3 p0{p[3 * k0], p[3 * k0 + 1], p[3 * k0 + 2]};
    const Vector3 p1{p[3 * k1], p[3 * k1 + 1], p[3 * k1 + 2]};
    const Vector3 p2{p[3 * k2], p[3 * k2 + 1], p[3 * k2 + 2]};
    const Vector3 u = Vector3::Normalize(Vector3::Cross(p2 - p1, p0 - p1));
    for (const std::size_t k : {k0, k1, k2}) {
        float* at = sink.Target(n, k);
        at[0] = u.X;
        at[1] = u.Y;
        at[2] = u.Z;
    }
}

// The one or two entries after the last whole triangle: the checked path
// throws at the first entry that is missing.
template <class I>
inline void RaggedTail(std::span<const float> pos, std::span<const I> ind, std::span<float> nor) {
    const std::size_t whole = ind.size() - ind.size() % 3;
    if (whole < ind.size()) {
        CheckedTriangle(pos, ind, static_cast<std::int64_t>(whole), nor, kCreateNormal);
    }
}

} // namespace kivo::detail
