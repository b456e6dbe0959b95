/*
 * Puts the pixel-store state into a known form for one transfer and gives the caller's values back
 * when the guard ends. The constructor saves the values of one direction, and the flag it sets
 * tells the destructor whether there is anything to undo.
 */
#include "resources/PixelStore.hpp"

#include "kivo/GL.hpp"
#include "resources/GL11Pixels.hpp"

namespace kivo::detail {

using namespace gl11;

static PixelStoreGuard::Names NamesOf(PixelStoreGuard::Direction direction) noexcept {
    if (direction == PixelStoreGuard::Direction::Unpack) {
        return {GL::UNPACK_ROW_LENGTH,           GL::UNPACK_SKIP_ROWS,
                GL::UNPACK_SKIP_PIXELS,          GL::UNPACK_ALIGNMENT,
                GL::PIXEL_UNPACK_BUFFER_BINDING, GL::PIXEL_UNPACK_BUFFER};
    }
    return {GL::PACK_ROW_LENGTH,           GL::PACK_SKIP_ROWS,
            GL::PACK_SKIP_PIXELS,          GL::PACK_ALIGNMENT,
            GL::PIXEL_PACK_BUFFER_BINDING, GL::PIXEL_PACK_BUFFER};
}

PixelStoreGuard::PixelStoreGuard(Direction direction, const char* operation)
    : names_(NamesOf(direction)) {
    // Without a current context the queries leave these at their defaults.
    glGetIntegerv(names_.rowLength, &rowLength_);
    glGetIntegerv(names_.skipRows, &skipRows_);
    glGetIntegerv(names_.skipPixels, &skipPixels_);
    glGetIntegerv(names_.alignment, &alignment_);
    glGetIntegerv(names_.bufferBinding, &buffer_);
    // Rows of 4-byte pixels meet any alignment up to 4.
    changed_ =
        rowLength_ != 0 || skipRows_ != 0 || skipPixels_ != 0 || alignment_ > 4 || buffer_ != 0;
    if (!changed_) {
        return;
    }
    // Done before the other settings: a throw here leaves the caller's state untouched, which
    // matters because no destructor runs for a guard whose constructor throws.
    if (buffer_ != 0) {
        if (GL::glBindBuffer == nullptr) {
            detail::ThrowMissingEntryPoint(operation, "glBindBuffer");
        }
        GL::glBindBuffer(names_.bufferTarget, 0);
    }
    glPixelStorei(names_.rowLength, 0);
    glPixelStorei(names_.skipRows, 0);
    glPixelStorei(names_.skipPixels, 0);
    // With an alignment of 8, a row of 3 pixels (12 bytes) would take 16; with 4 it stays 12.
    glPixelStorei(names_.alignment, 4);
}

PixelStoreGuard::~PixelStoreGuard() {
    if (!changed_) {
        return;
    }
    glPixelStorei(names_.rowLength, rowLength_);
    glPixelStorei(names_.skipRows, skipRows_);
    glPixelStorei(names_.skipPixels, skipPixels_);
    glPixelStorei(names_.alignment, alignment_);
    // Skipped on a null entry point, as a destructor must not throw.
    if (buffer_ != 0 && GL::glBindBuffer != nullptr) {
        GL::glBindBuffer(names_.bufferTarget, static_cast<std::uint32_t>(buffer_));
    }
}

} // namespace kivo::detail
