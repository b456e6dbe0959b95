#include <stdexcept>
#include <string>

#include "drawing/BitmapSize.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "resources/GL11Pixels.hpp"
#include "resources/PixelStore.hpp"
#include "resources/RowFlip.hpp"

namespace kivo {

Bitmap KIVO::ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // With no context current, OpenGL calls do nothing and glGetString gives null:
    // the bitmap would be all zeros as if it had been read.
    if (detail::gl11::glGetString(GL::VERSION) == nullptr) {
        throw std::logic_error("KIVO::ReadPixels(): no OpenGL context is current on this thread");
    }
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("KIVO::ReadPixels(): the size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is not positive");
    }
    if (const std::string problem = detail::SizeLimitProblem(
            static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
            PixelFormat::Format32bppArgb, BitmapLimits{});
        !problem.empty()) {
        throw std::length_error("KIVO::ReadPixels(): " + problem);
    }
    Bitmap bm(width, height, PixelFormat::Format32bppArgb);
    const BitmapData data =
        bm.LockBits({0, 0, width, height}, ImageLockMode::WriteOnly, PixelFormat::Format32bppArgb);
    auto* rows = static_cast<std::uint8_t*>(data.Scan0);
    {
        const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Pack,
                                            "KIVO::ReadPixels");
        detail::gl11::glReadPixels(x, y, width, height, GL::BGRA_EXT, GL::UNSIGNED_BYTE, rows);
    }
    // OpenGL's first row is the bottom one.
    detail::FlipRows(data);
    bm.UnlockBits(data);
    return bm;
}

} // namespace kivo
