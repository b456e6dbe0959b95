// Compressing a whole buffer at once into a zlib stream: the fast path of the
// PNG encoder (libdeflate on Linux, PosixDeflateWhole.cpp; none in the Windows
// build, where the encoder streams through zlib's deflate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo::detail {

// True when this build has the whole-buffer compressor.
bool HaveDeflateWhole() noexcept;

// The zlib stream (header, deflate data, Adler-32) of `n` bytes at `in`,
// compressed at `level` (0 to 9, as zlib's levels). Throws std::bad_alloc when
// memory runs out. Allocates the output (at most a little more than `n`) and
// the compressor's state.
std::vector<std::uint8_t> DeflateWhole(const std::uint8_t* in, std::size_t n, int level);

} // namespace kivo::detail
