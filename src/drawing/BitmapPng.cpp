// Bitmap's PNG input and output through the codec, the same on every
// platform; reading a file starts in the platform's ReadPngFile.
#include <stdexcept>
#include <string>

#include "drawing/PngCodec.hpp"
#include "drawing/PngFileBytes.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {

Bitmap Bitmap::FromFile(std::string_view path, const BitmapLimits& limits) {
    const std::string name(path);
    return detail::DecodePng(detail::ReadPngFile(name, limits), limits, "Bitmap::FromFile()", name);
}

Bitmap Bitmap::FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits) {
    return detail::DecodePng(bytes, limits, "Bitmap::FromMemory()", "PNG data in memory");
}

void Bitmap::Save(std::string_view path) const {
    if (pixels_ == nullptr) {
        throw std::logic_error("Bitmap::Save(): the bitmap holds no pixels (it was moved from)");
    }
    const BitmapData own{width_, height_, stride_, format_, pixels_};
    detail::EncodePng(*this, own, std::string(path).c_str());
}

} // namespace kivo
