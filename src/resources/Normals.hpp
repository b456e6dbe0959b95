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

// The parallel form splits a mesh in vertex order (whose stretches share
// only bands of vertices) into parts of at least kTrianglesPerThread
// triangles on a team, kStartedTrianglesPerThread on threads started for the
// call (a start costs tens of microseconds a round, far more on a busy
// machine; a team member's wake-up a few), and a scattered one (which needs
// bitmaps, about twice the work of one thread) into at least
// kLeastScatteredParts parts of at least kScatteredTrianglesPerThread: below
// that, the threads cost more than they save. Which kind a mesh is, is
// guessed before any thread starts from the first triangles of each stretch
// (a wrong guess costs time, not bits).
inline constexpr std::size_t kTrianglesPerThread = std::size_t{32} * 1024;
inline constexpr std::size_t kStartedTrianglesPerThread = std::size_t{64} * 1024;
inline constexpr std::size_t kScatteredTrianglesPerThread = std::size_t{128} * 1024;
inline constexpr std::size_t kLeastScatteredParts = 4;

// How CreateNormalParallel split a mesh (NormalsParallel.cpp): not at all
// (nothing stored: the mesh is too small to split, ind has a ragged tail
// or an index past the vertices of pos, and the one-thread loop then gives
// the described stores and error), in bands of vertices that neighbouring
// stretches share, or with a bitmap of vertices per stretch.
enum class ParallelScheme { NotSplit, Banded, Bitmaps };

// CreateNormal over up to `threads` threads started for the call.
template <class I>
ParallelScheme CreateNormalParallel(std::span<const float> pos, std::span<const I> ind,
                                    std::span<float> nor, std::size_t threads);

} // namespace kivo::detail
