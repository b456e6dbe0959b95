// The whole-stream inflate on Linux: libdeflate, several times faster than
// zlib's inflate on the same data (it decodes without a sliding window, into
// the whole output buffer).
#include <libdeflate.h>

#include <new>

#include "drawing/InflateWhole.hpp"

namespace kivo::detail {

bool HaveInflateWhole() noexcept {
    return true;
}

bool InflateWhole(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t n,
                  std::size_t& consumed) {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr) {
        throw std::bad_alloc();
    }
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        inflater, in.data(), in.size(), out, n, &consumed, &produced);
    libdeflate_free_decompressor(inflater);
    return result == LIBDEFLATE_SUCCESS && produced == n;
}

} // namespace kivo::detail
