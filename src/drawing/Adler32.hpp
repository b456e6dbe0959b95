// The Adler-32 checksum that ends a zlib stream, computed beside a raw inflate
// (zlib's own loop is scalar; this one takes 16 bytes per step with SSE2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::detail {

// `adler` continued over `n` bytes (start with 1). No allocation.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t n) noexcept;

} // namespace kivo::detail
