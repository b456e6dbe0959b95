// JPEG decoding: our marker layer and limits first, then the JPEG library into
// the bitmap's rows; CMYK converted and the EXIF orientation applied here.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "drawing/BitmapSize.hpp"
#include "drawing/JpegCodec.hpp"
#include "drawing/JpegMarkers.hpp"

namespace kivo::detail {
namespace {

[[noreturn]] void Fail(const char* operation, const std::string& source, const std::string& what) {
    throw std::runtime_error(std::string(operation) + ": " + source + ": " + what);
}

// a * b / 255, rounded to nearest.
constexpr std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) noexcept {
    const std::uint32_t t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}

// CMYK to blue, green, red as print-unaware viewers do: each ink taken away
// from white in proportion to what the black ink leaves. `inverted`: the file
// stores 255 - ink (Adobe's way, marked by its APP14 segment).
void CmykToBgr(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count,
               bool inverted) noexcept {
    const std::uint32_t flip = inverted ? 255 : 0;
    for (std::uint32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        const std::uint32_t c = src[0] ^ flip;
        const std::uint32_t m = src[1] ^ flip;
        const std::uint32_t y = src[2] ^ flip;
        const std::uint32_t nk = 255 - (src[3] ^ flip);
        dst[0] = static_cast<std::uint8_t>(nk - MulDiv255(y, nk));
        dst[1] = static_cast<std::uint8_t>(nk - MulDiv255(m, nk));
        dst[2] = static_cast<std::uint8_t>(nk - MulDiv255(c, nk));
    }
}

// Where output pixel (0, 0) comes from in the stored image, and how the source
// position moves for a step along an output row and down an output column,
// for each EXIF orientation (1 to 8).
struct Walk {
    int x0, y0; // 0: first column or row, 1: last
    int xx, xy; // source x and y change per output x step
    int yx, yy; // source x and y change per output y step
};
constexpr Walk kWalks[9] = {
    {0, 0, 1, 0, 0, 1},   {0, 0, 1, 0, 0, 1},   {1, 0, -1, 0, 0, 1},
    {1, 1, -1, 0, 0, -1}, {0, 1, 1, 0, 0, -1},  {0, 0, 0, 1, 1, 0},
    {0, 1, 0, -1, 1, 0},  {1, 1, 0, -1, -1, 0}, {1, 0, 0, 1, -1, 0},
};

// Copies the stored w x h image `src` (3 bytes per pixel, rows `pitch` apart)
// into `dst` turned as `orientation` says (rows `stride` apart).
void Orient(const std::uint8_t* src, std::ptrdiff_t pitch, std::uint32_t w, std::uint32_t h,
            int orientation, std::uint8_t* dst, std::ptrdiff_t stride, std::uint32_t outW,
            std::uint32_t outH) noexcept {
    const Walk& k = kWalks[orientation];
    const std::ptrdiff_t stepX = std::ptrdiff_t{k.xx} * 3 + k.xy * pitch;
    const std::ptrdiff_t stepY = std::ptrdiff_t{k.yx} * 3 + k.yy * pitch;
    const std::uint8_t* origin = src + (k.x0 != 0 ? std::ptrdiff_t{3} * (w - 1) : 0) +
                                 (k.y0 != 0 ? pitch * static_cast<std::ptrdiff_t>(h - 1) : 0);
    for (std::uint32_t y = 0; y < outH; ++y) {
        const std::uint8_t* s = origin + stepY * static_cast<std::ptrdiff_t>(y);
        std::uint8_t* d = dst + stride * static_cast<std::ptrdiff_t>(y);
        for (std::uint32_t x = 0; x < outW; ++x, s += stepX, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

Bitmap Decode(std::span<const std::uint8_t> bytes, const BitmapLimits& limits,
              const char* operation, const std::string& source) {
    JpegInfo info;
    if (std::string problem = ReadJpegInfo(bytes, info); !problem.empty()) {
        Fail(operation, source, problem);
    }
    const bool turned = info.orientation >= 5;
    const std::uint32_t w = info.width;
    const std::uint32_t h = info.height;
    const std::uint32_t outW = turned ? h : w;
    const std::uint32_t outH = turned ? w : h;
    const PixelFormat format = PixelFormat::Format24bppRgb;
    if (const std::string problem = SizeLimitProblem(outW, outH, format, limits);
        !problem.empty()) {
        Fail(operation, source, problem);
    }
    // A progressive (or multi-scan) file keeps every coefficient of the image
    // while it decodes: that memory is held to the pixel limit too.
    if (info.CoefficientBytes() > limits.MaxBytes) {
        Fail(operation, source,
             std::to_string(w) + "x" + std::to_string(h) + " pixels in " +
                 (info.progressive ? "progressive" : "multi-scan") + " JPEG data need " +
                 std::to_string(info.CoefficientBytes()) +
                 " bytes of decoder memory, above the limit of " + std::to_string(limits.MaxBytes));
    }
    // Huffman coding spends at least one bit on each 8x8 block: a file too
    // short for its declared size is refused before the pixels are allocated.
    const std::uint64_t dataBits = std::uint64_t{bytes.size() - info.scanData} * 8;
    if (!info.arithmetic && dataBits < info.Blocks()) {
        Fail(operation, source,
             "corrupt JPEG data: " + std::to_string(w) + "x" + std::to_string(h) + " pixels need " +
                 std::to_string(info.Blocks()) + " blocks of image data, more than " +
                 std::to_string(bytes.size() - info.scanData) + " compressed bytes can hold");
    }

    // A file cut short, even past the last block's first bit, is refused
    // before the pixels are allocated, the same way on every platform.
    if (std::string problem = JpegEndProblem(bytes, info.scanData); !problem.empty()) {
        Fail(operation, source, problem);
    }

    Bitmap bitmap(static_cast<std::int32_t>(outW), static_cast<std::int32_t>(outH), format, limits);
    const BitmapData data =
        bitmap.LockBits({0, 0, bitmap.Width(), bitmap.Height()}, ImageLockMode::WriteOnly, format);
    auto* const pixels = static_cast<std::uint8_t*>(data.Scan0);
    const bool cmyk = info.components == 4;
    std::string problem;
    if (!cmyk && info.orientation == 1) {
        problem = DecompressJpeg(bytes, pixels, static_cast<std::size_t>(data.Stride), w, h,
                                 JpegSamples::Bgr);
    } else {
        // Stored order first; then converted and turned into the bitmap.
        const std::size_t bpp = cmyk ? 4 : 3;
        const std::size_t pitch = bpp * w;
        std::vector<std::uint8_t> stored(pitch * h);
        problem = DecompressJpeg(bytes, stored.data(), pitch, w, h,
                                 cmyk ? JpegSamples::Cmyk : JpegSamples::Bgr);
        if (problem.empty() && cmyk) {
            for (std::uint32_t y = 0; y < h; ++y) {
                CmykToBgr(stored.data() + y * pitch, stored.data() + y * std::size_t{3} * w, w,
                          info.adobe);
            }
        }
        if (problem.empty()) {
            Orient(stored.data(), static_cast<std::ptrdiff_t>(3 * std::size_t{w}), w, h,
                   info.orientation, pixels, data.Stride, outW, outH);
        }
    }
    if (!problem.empty()) {
        Fail(operation, source, problem);
    }
    bitmap.UnlockBits(data);
    return bitmap;
}

} // namespace

Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes, const BitmapLimits& limits,
                  const char* operation, const std::string& source) {
    try {
        return Decode(bytes, limits, operation, source);
    } catch (const std::bad_alloc&) {
        Fail(operation, source, "not enough memory to decode the image");
    }
}

} // namespace kivo::detail
