/*
 * Copies one level of a 2D texture into a new 32-bit bitmap. The arguments are checked first, then
 * the texture is bound for as long as the function runs, since its size and pixels can only be
 * asked of the bound texture. Size, limit check, locked bitmap and read follow in that order, and
 * an optional flip comes last.
 */
#include <stdexcept>
#include <string>

#include "drawing/BitmapSize.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "resources/GL11Pixels.hpp"
#include "resources/PixelStore.hpp"
#include "resources/RowFlip.hpp"

namespace kivo {
namespace {

constexpr std::uint32_t kTextureWidth = 0x1000;  // GL_TEXTURE_WIDTH
constexpr std::uint32_t kTextureHeight = 0x1001; // GL_TEXTURE_HEIGHT
constexpr std::uint32_t kTextureBinding2D = 0x8069;

// Binds `texture` to GL_TEXTURE_2D for one read and puts the caller's
// texture back afterwards, whatever happens in between.
class BindingForRead {
public:
    // The old binding has to be asked for before the new one replaces it.
    explicit BindingForRead(std::uint32_t texture) {
        detail::gl11::glGetIntegerv(kTextureBinding2D, &previous_);
        detail::gl11::glBindTexture(GL::TEXTURE_2D, texture);
    }
    ~BindingForRead() {
        detail::gl11::glBindTexture(GL::TEXTURE_2D, static_cast<std::uint32_t>(previous_));
    }
    BindingForRead(const BindingForRead&) = delete;
    BindingForRead& operator=(const BindingForRead&) = delete;

private:
    std::int32_t previous_ = 0;
};

} // namespace

Bitmap KIVO::ReadTexture(std::uint32_t texture, std::int32_t level, TextureRows rows) {
    if (detail::gl11::glGetString(GL::VERSION) == nullptr) {
        throw std::logic_error("KIVO::ReadTexture(): no OpenGL context is current on this thread");
    }
    const std::string which = "texture " + std::to_string(texture);
    // glIsTexture also denies a name that was generated but never bound, so such a name is refused
    // here as well.
    if (texture == 0 || detail::gl11::glIsTexture(texture) == 0) {
        throw std::invalid_argument("KIVO::ReadTexture(): " + which + " is not a texture");
    }
    if (level < 0) {
        throw std::invalid_argument("KIVO::ReadTexture(): the level " + std::to_string(level) +
                                    " is negative");
    }
    // Lives to the end of the function, so each throw below still restores the caller's texture.
    const BindingForRead binding(texture);
    // Binding a texture of another target fails and leaves the old binding.
    std::int32_t bound = 0;
    detail::gl11::glGetIntegerv(kTextureBinding2D, &bound);
    if (static_cast<std::uint32_t>(bound) != texture) {
        throw std::invalid_argument("KIVO::ReadTexture(): " + which + " is not a 2D texture");
    }
    // These start at 0 so that a query that fails and writes nothing is refused below, just like a
    // level that has no image and reports 0.
    std::int32_t width = 0;
    std::int32_t height = 0;
    detail::gl11::glGetTexLevelParameteriv(GL::TEXTURE_2D, level, kTextureWidth, &width);
    detail::gl11::glGetTexLevelParameteriv(GL::TEXTURE_2D, level, kTextureHeight, &height);
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("KIVO::ReadTexture(): " + which + " has no level " +
                                    std::to_string(level));
    }
    // Checked before the bitmap is made, so an oversized level is refused without allocating its
    // pixels.
    if (const std::string problem = detail::SizeLimitProblem(
            static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
            PixelFormat::Format32bppArgb, BitmapLimits{});
        !problem.empty()) {
        throw std::length_error("KIVO::ReadTexture(): " + problem);
    }
    Bitmap bm(width, height, PixelFormat::Format32bppArgb);
    const BitmapData data =
        bm.LockBits({0, 0, width, height}, ImageLockMode::WriteOnly, PixelFormat::Format32bppArgb);
    {
        // The inner block ends the guard right after the read, so the caller's pack state is back
        // before the rows are touched.
        const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Pack,
                                            "KIVO::ReadTexture");
        detail::gl11::glGetTexImage(GL::TEXTURE_2D, level, GL::BGRA_EXT, GL::UNSIGNED_BYTE,
                                    data.Scan0);
    }
    // ReadPixels flips its rows too, so this choice gives the same row order; otherwise the
    // texture's first stored row stays the bitmap's first.
    if (rows == TextureRows::LikeReadPixels) {
        detail::FlipRows(data);
    }
    bm.UnlockBits(data);
    return bm;
}

} // namespace kivo
