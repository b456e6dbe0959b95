// The triangle loops behind KIVO::CreateNormal: a portable one, and SSE, AVX2
// and AVX-512 ones that give the same bits, for 16- and 32-bit indices. Each checks
// every access and throws std::out_of_range at the first one outside pos, ind
// or nor (nor as long as pos), after the stores that come before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/NormalStores.hpp"

namespace kivo::detail {

void CreateNormalPortable(std::span<const float> pos, std::span<const std::uint16_t> ind,
                          std::span<float> nor);
void CreateNormalPortable(std::span<const float> pos, std::span<const std::uint32_t> ind,
                          std::span<float> nor);
#if defined(__SSE2__)
void CreateNormalSse(std::span<const float> pos, std::span<const std::uint16_t> ind,
                     std::span<float> nor);
void CreateNormalSse(std::span<const float> pos, std::span<const std::uint32_t> ind,
                     std::span<float> nor);
// Eight triangles at a time; only where CpuHas(CpuFeature::Avx2) (common/CpuDispatch.hpp).
void CreateNormalAvx2(std::span<const float> pos, std::span<const std::uint16_t> ind,
                      std::span<float> nor);
void CreateNormalAvx2(std::span<const float> pos, std::span<const std::uint32_t> ind,
                      std::span<float> nor);
// Sixteen triangles at a time, one masked store per vertex; only where
// CpuHas(CpuFeature::Avx512vl) (NormalsAvx512.cpp).
void CreateNormalAvx512(std::span<const float> pos, std::span<const std::uint16_t> ind,
                        std::span<float> nor);
void CreateNormalAvx512(std::span<const float> pos, std::span<const std::uint32_t> ind,
                        std::span<float> nor);
// The AVX-512 loop for each kind of store (resources/NormalStores.hpp), for
// ChosenLoop of Normals.cpp: instantiated for 16- and 32-bit indices and the
// three store kinds.
template <class I, class Sink>
void Avx512Loop(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                const Sink& sink);
#endif

// The fastest of the loops above for this processor, on one thread.
template <class I>
void CreateNormalInto(std::span<const float> pos, std::span<const I> ind, std::span<float> nor);

// One part of a mesh split over threads: the fastest loop over the triangles
// of `ind` (a stretch of the whole index array, every index valid), storing
// where `stores` says (resources/NormalStores.hpp).
template <class I, class Stores>
void CreateNormalPart(std::span<const float> pos, std::span<const I> ind, std::span<float> nor,
                      const Stores& stores);

// How large the parts of a mesh split over threads must be. A mesh in vertex
// order (whose stretches share only bands of vertices) splits into parts of
// at least `banded` triangles, a scattered one (which needs bitmaps, about
// twice the work of one thread) into at least `leastScatteredParts` parts of
// at least `scattered`, and neither below `leastTriangles`: below that, the
// threads cost more than they save. Which kind a mesh is, is guessed before
// any thread starts from the first triangles of each stretch (a wrong guess
// costs time, not bits).
struct SplitSizes {
    std::size_t banded, scattered, leastScatteredParts, leastTriangles;
};

// On a team: a member's wake-up costs a few microseconds.
inline constexpr SplitSizes kTeamSplit{std::size_t{32} * 1024, std::size_t{128} * 1024, 4,
                                       std::size_t{64} * 1024};

// On threads started for the call: a start costs 0.1 to 1 ms on a busy
// machine, as long as the one-thread loop takes for half a million triangles
// in vertex order, and a split of fewer than about 800,000 triangles (or of
// a scattered mesh into fewer than eight parts) was measured slower than one
// thread.
inline constexpr SplitSizes kStartedSplit{std::size_t{256} * 1024, std::size_t{96} * 1024, 8,
                                          std::size_t{768} * 1024};

// How CreateNormalParallel split a mesh (NormalsParallel.cpp): not at all
// (nothing stored: the mesh is too small to split, ind has a ragged tail
// or an index past the vertices of pos, and the one-thread loop then gives
// the described stores and error), in bands of vertices that neighbouring
// stretches share, or with a bitmap of vertices per stretch.
enum class ParallelScheme { NotSplit, Banded, Bitmaps };

// CreateNormal over up to `threads` threads started for the call, split as a
// team's call would be (kTeamSplit), so that modest meshes take each scheme.
template <class I>
ParallelScheme CreateNormalParallel(std::span<const float> pos, std::span<const I> ind,
                                    std::span<float> nor, std::size_t threads);

} // namespace kivo::detail
