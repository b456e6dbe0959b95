// PNG input and output of Bitmap through libpng's simplified API, which reports
// errors through the png_image record (its longjmp stays inside libpng).
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "drawing/BitmapSize.hpp"
#include "drawing/PixelConversion.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

// A png_image that is always released, whatever path leaves the scope.
class PngImage {
public:
    PngImage() noexcept {
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() noexcept { return &image_; }
    png_image* operator->() noexcept { return &image_; }

private:
    png_image image_;
};

[[noreturn]] void Fail(const char* operation, const std::string& source, const std::string& what) {
    throw std::runtime_error(std::string(operation) + ": " + source + ": " + what);
}

// Finishes a read whose header `png` has accepted, straight into a new bitmap.
Bitmap Decode(PngImage& png, const char* operation, const std::string& source,
              const BitmapLimits& limits) {
    const bool alpha = (png->format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const PixelFormat format = alpha ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
    if (const std::string problem =
            detail::SizeLimitProblem(png->width, png->height, format, limits);
        !problem.empty()) {
        Fail(operation, source, problem);
    }
    Bitmap bitmap(static_cast<std::int32_t>(png->width), static_cast<std::int32_t>(png->height),
                  format, limits);
    const BitmapData data =
        bitmap.LockBits({0, 0, bitmap.Width(), bitmap.Height()}, ImageLockMode::WriteOnly, format);
    png->format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    // For 8-bit formats the row stride counts bytes.
    const int ok = png_image_finish_read(png.get(), nullptr, data.Scan0, data.Stride, nullptr);
    bitmap.UnlockBits(data);
    if (!ok) {
        Fail(operation, source, png->message);
    }
    return bitmap;
}

} // namespace

Bitmap Bitmap::FromFile(const std::filesystem::path& path, const BitmapLimits& limits) {
    PngImage png;
    if (!png_image_begin_read_from_file(png.get(), path.c_str())) {
        Fail("Bitmap::FromFile()", path.string(), png->message);
    }
    return Decode(png, "Bitmap::FromFile()", path.string(), limits);
}

Bitmap Bitmap::FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits) {
    static constexpr const char* source = "PNG data in memory";
    if (bytes.empty()) {
        // libpng refuses a null or empty buffer as an invalid argument.
        Fail("Bitmap::FromMemory()", source, "no data");
    }
    PngImage png;
    if (!png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size())) {
        Fail("Bitmap::FromMemory()", source, png->message);
    }
    return Decode(png, "Bitmap::FromMemory()", source, limits);
}

void Bitmap::Save(const std::filesystem::path& path) const {
    if (!pixels_) {
        throw std::logic_error("Bitmap::Save(): the bitmap holds no pixels (it was moved from)");
    }
    // libpng takes 8-bit BGR or non-premultiplied BGRA; other formats are
    // converted to the nearest of the two first.
    const bool alpha = format_ == kivo::PixelFormat::Format32bppArgb ||
                       format_ == kivo::PixelFormat::Format32bppPArgb;
    const kivo::PixelFormat written =
        alpha ? kivo::PixelFormat::Format32bppArgb : kivo::PixelFormat::Format24bppRgb;
    const std::uint8_t* rows = pixels_.get();
    std::int32_t stride = stride_;
    std::unique_ptr<std::uint8_t[]> converted;
    if (written != format_) {
        stride = static_cast<std::int32_t>(detail::StrideFor(width_, written));
        converted = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
        detail::ConvertPixels(pixels_.get(), stride_, format_, converted.get(), stride, written,
                              width_, height_);
        rows = converted.get();
    }

    PngImage png;
    png->width = static_cast<png_uint_32>(width_);
    png->height = static_cast<png_uint_32>(height_);
    png->format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!png_image_write_to_file(png.get(), path.c_str(), 0, rows, stride, nullptr)) {
        Fail("Bitmap::Save()", path.string(), png->message);
    }
}

} // namespace kivo
