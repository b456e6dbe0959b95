// Bitmap's file formats, the same on every platform: PNG or JPEG told apart
// by the first bytes when reading, and by the file name's extension (or the
// options given) when saving. Reading a file starts in the platform's
// ReadImageFile.
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "drawing/ImageFileBytes.hpp"
#include "drawing/JpegCodec.hpp"
#include "drawing/JpegMarkers.hpp"
#include "drawing/PngChunks.hpp"
#include "drawing/PngCodec.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

// Picks the decoder from the leading bytes alone; a file's extension plays no part in reading.
// `operation` and `source` only serve the error texts.
Bitmap Decode(std::span<const std::uint8_t> bytes, const BitmapLimits& limits,
              const char* operation, const std::string& source) {
    if (detail::HasJpegSignature(bytes)) {
        return detail::DecodeJpeg(bytes, limits, operation, source);
    }
    // Empty input passes this test on purpose and goes on to DecodePng, so its outcome is the PNG
    // decoder's and not the kNotAnImage error.
    if (!bytes.empty() && !detail::HasPngSignature(bytes)) {
        throw std::runtime_error(std::string(operation) + ": " + source + ": " +
                                 detail::kNotAnImage);
    }
    return detail::DecodePng(bytes, limits, operation, source);
}

// The extension of the file name in `path`, lower case, without the dot; empty without one.
std::string Extension(const std::string& path) {
    const std::size_t name = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: in "out.d/picture" the dot is at 3
    // and the slash at 5, so there is no extension. A name ending in a dot gives an empty one too.
    if (dot == std::string::npos || (name != std::string::npos && dot < name)) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

// The limits go to the reader as well as the decoder, so they already apply while the file is
// being read.
Bitmap Bitmap::FromFile(std::string_view path, const BitmapLimits& limits) {
    const std::string name(path);
    return Decode(detail::ReadImageFile(name, limits), limits, "Bitmap::FromFile()", name);
}

Bitmap Bitmap::FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits) {
    return Decode(bytes, limits, "Bitmap::FromMemory()", "image data in memory");
}

// Only chooses the options overload, which does the pixel check. For a moved-from bitmap with an
// unknown extension, the extension error therefore comes first.
void Bitmap::Save(std::string_view path) const {
    const std::string name(path);
    const std::string extension = Extension(name);
    if (extension == "png") {
        Save(path, PngOptions{});
    } else if (extension == "jpg" || extension == "jpeg") {
        Save(path, JpegOptions{});
    } else {
        throw std::runtime_error("Bitmap::Save(): " + name + ": " +
                                 (extension.empty()
                                      ? std::string("the name has no extension")
                                      : "'." + extension + "' is not a format Save writes") +
                                 " (.png, .jpg or .jpeg)");
    }
}

void Bitmap::Save(std::string_view path, const PngOptions& options) const {
    if (pixels_ == nullptr) {
        throw std::logic_error("Bitmap::Save(): the bitmap holds no pixels (it was moved from)");
    }
    if (options.compression < 0 || options.compression > 9) {
        throw std::invalid_argument("Bitmap::Save(): the PNG compression level " +
                                    std::to_string(options.compression) + " is not within 0 to 9");
    }
    // Describes the full image in its own format and memory, without LockBits, which a const
    // method could not call.
    const BitmapData own{width_, height_, stride_, format_, pixels_};
    // The temporary string supplies the terminating null that a string_view may lack, and it lives
    // until EncodePng returns.
    detail::EncodePng(*this, own, std::string(path).c_str(), options.compression);
}

void Bitmap::Save(std::string_view path, const JpegOptions& options) const {
    if (pixels_ == nullptr) {
        throw std::logic_error("Bitmap::Save(): the bitmap holds no pixels (it was moved from)");
    }
    // As for PNG, the encoder gets the stored rows directly, in whatever format the bitmap has.
    const BitmapData own{width_, height_, stride_, format_, pixels_};
    detail::EncodeJpeg(*this, own, std::string(path), options);
}

} // namespace kivo
