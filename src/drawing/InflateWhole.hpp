// Inflating a whole deflate stream at once into a buffer of known size: the
// fast path of the PNG decoder (libdeflate on Linux, PosixInflateWhole.cpp;
// none in the Windows build, where every image takes zlib's streaming path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kivo::detail {

// True when this build has the whole-stream inflater.
bool HaveInflateWhole() noexcept;

// Inflates the raw deflate stream at the start of `in` into out[0..n). True
// only when the stream is valid, ends within `in` and gives exactly `n` bytes;
// `consumed` is then the stream's length in bytes. False for anything else
// (corrupt, truncated, shorter or longer output, no fast inflater), with no
// promise about what `out` holds: the caller takes the streaming path, which
// says what is wrong. Allocates the inflater's state (about 32 KiB).
bool InflateWhole(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t n,
                  std::size_t& consumed);

} // namespace kivo::detail
