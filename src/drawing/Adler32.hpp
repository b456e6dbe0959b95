// The Adler-32 checksum that ends a zlib stream, computed beside a raw inflate
// (zlib's own loop is scalar; these take 16 bytes per step with SSE2, 32 with
// AVX2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::detail {

// `adler` continued over `n` bytes (start with 1), with the widest loop this
// processor runs (chosen once). No allocation.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t n) noexcept;

// The loops Adler32 chooses from, each giving the same sums: plain C++ (SSE2
// where the build has it), and AVX2.
enum class Adler32Kernels { Baseline, Avx2 };

// Whether this build and processor run `kernels`.
bool CanRun(Adler32Kernels kernels) noexcept;

// As Adler32 with the given loop, which the caller has checked with CanRun.
std::uint32_t Adler32With(Adler32Kernels kernels, std::uint32_t adler, const std::uint8_t* bytes,
                          std::size_t n) noexcept;

} // namespace kivo::detail
