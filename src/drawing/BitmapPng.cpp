// PNG input and output of Bitmap through libpng's simplified API, which reports
// errors through the png_image record (its longjmp stays inside libpng).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/BitmapSize.hpp"
#include "drawing/PixelConversion.hpp"
#include "drawing/PngStructure.hpp"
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

// Reads and decodes whole PNG bytes; `source` names them in error messages.
Bitmap DecodeBytes(std::span<const std::uint8_t> bytes, const char* operation,
                   const std::string& source, const BitmapLimits& limits) {
    if (bytes.empty()) {
        // libpng refuses a null or empty buffer as an invalid argument.
        Fail(operation, source, "no data");
    }
    if (const std::string problem = detail::PngStructureProblem(bytes); !problem.empty()) {
        Fail(operation, source, problem);
    }
    PngImage png;
    if (!png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size())) {
        Fail(operation, source, png->message);
    }
    return Decode(png, operation, source, limits);
}

// The whole content of a file.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, const char* operation) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        Fail(operation, path.string(), std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        Fail(operation, path.string(), std::strerror(error));
    }
    return bytes;
}

} // namespace

Bitmap Bitmap::FromFile(const std::filesystem::path& path, const BitmapLimits& limits) {
    static constexpr const char* operation = "Bitmap::FromFile()";
    return DecodeBytes(ReadWholeFile(path, operation), operation, path.string(), limits);
}

Bitmap Bitmap::FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits) {
    return DecodeBytes(bytes, "Bitmap::FromMemory()", "PNG data in memory", limits);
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
