// The loops behind KIVO::CreateSmoothNormal: sums of the faces' cross
// products at their vertices, and the normalisation of the sums. Every form
// gives the bits of the plain scalar loop (the same operations in the same
// order, lane by lane).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/IndexRange.hpp"

namespace kivo::detail {

// Adds the cross product of CalcNormal (Cross(P2 - P1, P0 - P1), not
// normalised) of every triangle of ind, in index order, to n[3k .. 3k + 2] of
// each of its vertices k. Checks ind a block of 512 triangles at a time,
// one block ahead of the faces it adds: throws std::out_of_range (naming the
// element of pos the first bad index would read, as `operation`) for a
// block with an index past the vertices of pos, so n is then partly summed;
// ind.size() must be a multiple of 3. Where a block's vertices span more
// than the caches hold (a scattered mesh), the positions and sums of later
// triangles are fetched ahead.
void AddFaces(std::span<const float> pos, std::span<const std::uint16_t> ind, float* n,
              const char* operation);
void AddFaces(std::span<const float> pos, std::span<const std::uint32_t> ind, float* n,
              const char* operation);

// The same for one of several threads that split the vertices: the faces of
// triangles ind[from .. to) (a multiple of 3 apart, within `range`) added at
// those of their corners that are vertices first .. last - 1 only. Every
// index of ind must be below the vertices of pos (later triangles' are read
// to fetch their positions and sums ahead).
void AddFacesAt(std::span<const float> pos, std::span<const std::uint16_t> ind, std::size_t from,
                std::size_t to, IndexRange range, float* n, std::size_t first, std::size_t last);
void AddFacesAt(std::span<const float> pos, std::span<const std::uint32_t> ind, std::size_t from,
                std::size_t to, IndexRange range, float* n, std::size_t first, std::size_t last);

// Replaces the sums at vertices first .. last - 1 by their unit vectors, and
// a sum of length 0 (or NaN) by (0, 0, 0). Four vertices at a time where the
// vector unit allows.
void NormaliseSums(float* n, std::size_t first, std::size_t last);

} // namespace kivo::detail
