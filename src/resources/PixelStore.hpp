// Keeps OpenGL's pixel transfers inside our own memory. The pixel-store state
// (row length, skipped rows and pixels, row alignment) and a bound pixel
// buffer decide where OpenGL reads an upload or writes a read-back; a caller
// may have changed them. These guards put the defaults in place for one
// transfer of tightly packed 4-byte pixels and restore the caller's values
// afterwards. When the state is already the default (the usual case) they
// only query it: five glGetIntegerv calls, nothing set.
#pragma once

#include <cstdint>

namespace kivo::detail {

class PixelStoreGuard {
public:
    enum class Direction { Unpack, Pack };

    // `operation` names the caller in a MissingEntryPoint error (a bound pixel
    // buffer is unbound through the glBindBuffer entry point).
    PixelStoreGuard(Direction direction, const char* operation);
    ~PixelStoreGuard();
    PixelStoreGuard(const PixelStoreGuard&) = delete;
    PixelStoreGuard& operator=(const PixelStoreGuard&) = delete;

    struct Names {
        std::uint32_t rowLength, skipRows, skipPixels, alignment, bufferBinding, bufferTarget;
    };

private:
    Names names_;
    std::int32_t rowLength_ = 0;
    std::int32_t skipRows_ = 0;
    std::int32_t skipPixels_ = 0;
    std::int32_t alignment_ = 4;
    std::int32_t buffer_ = 0;
    bool changed_ = false;
};

} // namespace kivo::detail
