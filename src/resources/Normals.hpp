// The triangle loops behind KIVO::CreateNormal: a portable one, and SSE and
// AVX2 ones that give the same bits. Both check every access and throw std::out_of_range
// at the first one outside pos, ind or nor (nor as long as pos), after the
// stores that come before it.
#pragma once

#include <cstdint>
#include <span>

namespace kivo::detail {

void CreateNormalPortable(std::span<const float> pos, std::span<const std::uint16_t> ind,
                          std::span<float> nor);
#if defined(__SSE2__)
void CreateNormalSse(std::span<const float> pos, std::span<const std::uint16_t> ind,
                     std::span<float> nor);
// Eight triangles at a time; only where HasAvx2() (whether this processor has AVX2).
void CreateNormalAvx2(std::span<const float> pos, std::span<const std::uint16_t> ind,
                      std::span<float> nor);
bool HasAvx2();
#endif

} // namespace kivo::detail
