// The whole-buffer compressor on Linux: libdeflate, which at the same level
// writes smaller streams than zlib and several times faster.
#include <libdeflate.h>

#include <new>

#include "drawing/DeflateWhole.hpp"

namespace kivo::detail {

bool HaveDeflateWhole() noexcept {
    return true;
}

std::vector<std::uint8_t> DeflateWhole(const std::uint8_t* in, std::size_t n, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> out;
    try {
        out.resize(libdeflate_zlib_compress_bound(compressor, n));
    } catch (...) {
        libdeflate_free_compressor(compressor);
        throw;
    }
    const std::size_t size = libdeflate_zlib_compress(compressor, in, n, out.data(), out.size());
    libdeflate_free_compressor(compressor);
    // The bound always suffices; a 0 would mean the library broke its promise.
    if (size == 0) {
        throw std::bad_alloc();
    }
    out.resize(size);
    return out;
}

} // namespace kivo::detail
