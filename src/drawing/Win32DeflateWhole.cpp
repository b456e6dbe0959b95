// The Windows build has no whole-buffer compressor (Debian has no MinGW-w64
// build of libdeflate): the PNG encoder streams through zlib's deflate.
#include <new>

#include "drawing/DeflateWhole.hpp"

namespace kivo::detail {

bool HaveDeflateWhole() noexcept {
    return false;
}

std::vector<std::uint8_t> DeflateWhole(const std::uint8_t*, std::size_t, int) {
    throw std::bad_alloc();
}

} // namespace kivo::detail
