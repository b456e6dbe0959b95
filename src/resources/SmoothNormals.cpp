// CreateSmoothNormal of KIVO: area-weighted vertex normals.
#include <cstddef>
#include <vector>

#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"

namespace kivo {
namespace {

constexpr const char* kOperation = "KIVO::CreateSmoothNormal";

// Every index is checked before anything is summed: the ragged tail reports
// its first missing entry, a bad index the first element of pos it would read.
template <class I>
void CheckMesh(std::span<const float> pos, std::span<const I> ind) {
    if (ind.size() % 3 != 0) {
        detail::ThrowOutside(kOperation, "ind", static_cast<std::int64_t>(ind.size()), ind.size());
    }
    const std::size_t vertices = pos.size() / 3;
    for (const I k : ind) {
        if (k >= vertices) {
            detail::ThrowOutside(kOperation, "pos", 3 * static_cast<std::int64_t>(k), pos.size());
        }
    }
}

// The cross product of CalcNormal, not normalised, is twice the area times the
// unit normal: summing it weights each face by its area, and a degenerate
// face (a zero cross product) adds nothing. Sums in index order, single
// precision, so every build gives the same bits.
template <class I>
std::vector<float> SmoothNormalsOf(std::span<const float> pos, std::span<const I> ind) {
    CheckMesh(pos, ind);
    std::vector<float> nor(pos.size());
    const float* p = pos.data();
    float* n = nor.data();
    const auto at = [p](std::size_t k) { return Vector3{p[3 * k], p[3 * k + 1], p[3 * k + 2]}; };
    for (std::size_t i = 0; i < ind.size(); i += 3) {
        const std::size_t a = ind[i], b = ind[i + 1], c = ind[i + 2];
        const Vector3 p1 = at(b);
        const Vector3 face = Vector3::Cross(at(c) - p1, at(a) - p1);
        for (const std::size_t k : {a, b, c}) {
            n[3 * k] += face.X;
            n[3 * k + 1] += face.Y;
            n[3 * k + 2] += face.Z;
        }
    }
    for (std::size_t k = 0; k < pos.size() / 3; ++k) {
        const Vector3 sum{n[3 * k], n[3 * k + 1], n[3 * k + 2]};
        const float length = sum.Length();
        const Vector3 u =
            length > 0 ? Vector3{sum.X / length, sum.Y / length, sum.Z / length} : Vector3{};
        n[3 * k] = u.X;
        n[3 * k + 1] = u.Y;
        n[3 * k + 2] = u.Z;
    }
    return nor;
}

} // namespace

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint16_t> ind) {
    return SmoothNormalsOf(pos, ind);
}

std::vector<float> KIVO::CreateSmoothNormal(std::span<const float> pos,
                                            std::span<const std::uint32_t> ind) {
    return SmoothNormalsOf(pos, ind);
}

} // namespace kivo
