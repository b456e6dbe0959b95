// JPEG encoding: the bitmap's rows handed to the JPEG library as they are
// (premultiplied colours divided back first), the file written through a
// ReplacingFile.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/JpegCodec.hpp"
#include "drawing/PixelConversion.hpp"

namespace kivo::detail {

// A quality outside 1 to 100 raises std::invalid_argument before any pixel is converted or the
// ReplacingFile is made; the later failures here become std::runtime_error.
void EncodeJpeg(const Bitmap& bitmap, const BitmapData& pixels, const std::string& path,
                const JpegOptions& options) {
    if (options.quality < 1 || options.quality > 100) {
        throw std::invalid_argument("Bitmap::Save(): " + path + ": the JPEG quality " +
                                    std::to_string(options.quality) + " is not within 1 to 100");
    }
    const auto width = static_cast<std::uint32_t>(bitmap.Width());
    const auto height = static_cast<std::uint32_t>(bitmap.Height());
    try {
        const auto* rows = static_cast<const std::uint8_t*>(pixels.Scan0);
        std::size_t pitch = static_cast<std::size_t>(pixels.Stride);
        // The 4-byte formats other than premultiplied go to CompressJpeg as they are, because it
        // ignores the fourth byte of each pixel.
        std::size_t bpp = pixels.PixelFormat == PixelFormat::Format24bppRgb ? 3 : 4;
        std::vector<std::uint8_t> straight;
        // Dropping the alpha of premultiplied colours would leave them darkened, so they are
        // divided back first: a stored 64 with alpha 128 becomes (64 * 255 + 64) / 128 = 128.
        if (pixels.PixelFormat == PixelFormat::Format32bppPArgb) {
            pitch = std::size_t{3} * width;
            bpp = 3;
            straight.resize(pitch * height);
            ConvertPixels(rows, pixels.Stride, pixels.PixelFormat, straight.data(),
                          static_cast<std::ptrdiff_t>(pitch), PixelFormat::Format24bppRgb,
                          bitmap.Width(), bitmap.Height());
            rows = straight.data();
        }
        ReplacingFile file(path);
        if (std::string problem = CompressJpeg(rows, pitch, width, height, bpp, options, file);
            !problem.empty()) {
            throw std::runtime_error("Bitmap::Save(): " + path + ": " + problem);
        }
        // Reached only when CompressJpeg reported no problem; a throw before this leaves the
        // ReplacingFile uncommitted.
        file.Commit();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Bitmap::Save(): " + path +
                                 ": not enough memory to encode the image");
    }
}

} // namespace kivo::detail
