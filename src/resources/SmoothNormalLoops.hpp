// The loops behind KIVO::CreateSmoothNormal: sums of the faces' cross
// products at their vertices, and the normalisation of the sums. Every form
// gives the bits of the plain scalar loop (the same operations in the same
// order, lane by lane).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kivo::detail {

// Adds the cross product of CalcNormal (Cross(P2 - P1, P0 - P1), not
// normalised) of every triangle of ind, in index order, to n[3k .. 3k + 2] of
// each of its vertices k. Checks ind as it goes: throws std::out_of_range
// (naming the element of pos the first bad index would read, as
// `operation`) at the first index past the vertices of pos; ind.size() must
// be a multiple of 3. Four triangles at a time where the vector unit allows.
void AddFaces(std::span<const float> pos, std::span<const std::uint16_t> ind, float* n,
              const char* operation);
void AddFaces(std::span<const float> pos, std::span<const std::uint32_t> ind, float* n,
              const char* operation);

// Replaces the sums at vertices first .. last - 1 by their unit vectors, and
// a sum of length 0 (or NaN) by (0, 0, 0). Four vertices at a time where the
// vector unit allows.
void NormaliseSums(float* n, std::size_t first, std::size_t last);

} // namespace kivo::detail
