// The Windows build has no whole-stream inflater (Debian has no MinGW-w64
// build of libdeflate): every PNG takes zlib's streaming path.
#include "drawing/InflateWhole.hpp"

namespace kivo::detail {

bool HaveInflateWhole() noexcept {
    return false;
}

bool InflateWhole(std::span<const std::uint8_t>, std::uint8_t*, std::size_t, std::size_t&) {
    return false;
}

} // namespace kivo::detail
