// kivo::Bitmap: a small in-memory image that loads and saves PNG and JPEG, and the
// lock records (BitmapData) through which its pixels are read and written.
//
// Pixels are held row after row from the top row down; each row starts on a
// 4-byte boundary (Stride = bytes per row rounded up to 4). A pixel of the
// 32-bit formats is the four bytes blue, green, red, alpha; a 24-bit pixel is
// blue, green, red. A bitmap holds at most one lock at a time.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

namespace detail {
struct BitmapAccess;
} // namespace detail

// A rectangle of pixels: left edge, top edge, width, height.
struct Rectangle {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// How a lock accesses the pixels. Write modes store the locked pixels back
// into the bitmap when it is unlocked.
enum class ImageLockMode : std::int32_t {
    ReadOnly = 1,
    WriteOnly = 2,
    ReadWrite = 3,
};

// Pixel layouts, with the usual platform codes (bits 8-15 hold the bits per pixel).
enum class PixelFormat : std::int32_t {
    Format24bppRgb = 0x00021808,   // blue, green, red
    Format32bppRgb = 0x00022009,   // blue, green, red, one byte without meaning
    Format32bppArgb = 0x0026200A,  // blue, green, red, alpha
    Format32bppPArgb = 0x000E200B, // blue, green, red premultiplied by alpha, alpha
};

// Bytes per pixel of a supported format; 0 for any other value.
constexpr std::int32_t BytesPerPixel(PixelFormat format) noexcept {
    switch (format) {
    case PixelFormat::Format24bppRgb:
        return 3;
    case PixelFormat::Format32bppRgb:
    case PixelFormat::Format32bppArgb:
    case PixelFormat::Format32bppPArgb:
        return 4;
    }
    return 0;
}

// Describes one lock: the locked rectangle's size, the distance in bytes from
// one row to the next, the layout of the locked pixels and the address of the
// top-left locked pixel.
struct BitmapData {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Stride = 0;
    kivo::PixelFormat PixelFormat = kivo::PixelFormat::Format32bppArgb;
    void* Scan0 = nullptr;
};

// Largest image the constructor accepts and a PNG decode produces. The
// defaults allow 16384 x 16384 pixels and 1 GiB of pixel memory. MaxFileBytes
// caps the size of a file FromFile reads; 0 (the default) means what the pixel
// limits can need: 16-bit RGBA samples of the largest image allowed, stored
// uncompressed, plus 16 MiB of other chunks (about 2 GiB for the defaults).
struct BitmapLimits {
    std::int32_t MaxWidth = 16384;
    std::int32_t MaxHeight = 16384;
    std::uint64_t MaxBytes = std::uint64_t{1} << 30;
    std::uint64_t MaxFileBytes = 0;
};

// How Save writes a PNG file. `compression` is the deflate effort, 0 (stored,
// fastest) to 9 (smallest, slowest); the default 6 writes files no larger than
// libpng's defaults on the benchmark's photograph, screenshot, illustration and chart.
struct PngOptions {
    std::int32_t compression = 6;
};

// How chroma is sampled in a JPEG file: full (4:4:4), halved across (4:2:2),
// halved both ways (4:2:0), or no chroma at all (a greyscale file).
enum class JpegSubsampling : std::int32_t { Yuv444, Yuv422, Yuv420, Gray };

// How Save writes a JPEG file: `quality` 1 to 100 (the usual quantisation
// scale), and the chroma subsampling.
struct JpegOptions {
    std::int32_t quality = 90;
    JpegSubsampling subsampling = JpegSubsampling::Yuv420;
};

// A path given as any string type with c_str(), std::filesystem::path included.
template <class P>
concept PathLike = requires(const P& path) {
    { path.c_str() } -> std::convertible_to<const char*>;
};

// A path whose c_str() is wide (std::filesystem::path on Windows): passed on as
// its string(), in the system's narrow encoding.
template <class P>
concept WidePathLike = requires(const P& path) {
    { path.c_str() } -> std::convertible_to<const wchar_t*>;
    { path.string() } -> std::convertible_to<std::string_view>;
};

class Bitmap {
public:
    // A width x height bitmap, every byte zero (transparent black). Throws
    // std::invalid_argument for a non-positive size or an unsupported format,
    // std::length_error above `limits`. One allocation of Stride x height bytes.
    Bitmap(std::int32_t width, std::int32_t height,
           kivo::PixelFormat format = kivo::PixelFormat::Format32bppArgb,
           const BitmapLimits& limits = {});

    // Moving takes the pixels (and a lock, if held); the source is left empty.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    // Decodes a PNG or a JPEG file, told apart by their content (not by the
    // name). PNG gives the file's own samples: no gamma, sRGB or ICC
    // conversion; grey, palette and tRNS expanded; 16-bit samples rounded to 8
    // bits, (v * 255 + 32895) >> 16; alpha straight. Images with an alpha
    // channel or tRNS become Format32bppArgb, the others Format24bppRgb.
    // JPEG (baseline, progressive or arithmetic-coded; grey, YCbCr, RGB, CMYK
    // or YCCK, with any chroma subsampling) becomes Format24bppRgb, with the
    // EXIF orientation applied; CMYK is shown as ink on white, without a
    // colour profile. Only a regular file within limits.MaxFileBytes is read
    // (the bytes actually read count, whatever size the file reports): a PNG
    // file's signature first, then its chunks up to IEND; a JPEG file whole.
    // Anything else, a file that is neither PNG nor JPEG, corrupt or
    // truncated, image data too short for the declared size, a size above
    // `limits` (for a progressive JPEG, also the decoder's coefficient memory,
    // 2 bytes per sample) or memory running out is a std::runtime_error
    // naming the file.
    // Allocates the file's bytes and the pixels (PNG: committed as rows
    // decode; a PNG other than 8-bit RGB or RGBA also a buffer of its filtered
    // rows); a CMYK or an EXIF-turned JPEG also a copy of the stored pixels.
    static Bitmap FromFile(std::string_view path, const BitmapLimits& limits = {});
    template <PathLike P>
    static Bitmap FromFile(const P& path, const BitmapLimits& limits = {}) {
        return FromFile(std::string_view(path.c_str()), limits);
    }
    template <WidePathLike P>
    static Bitmap FromFile(const P& path, const BitmapLimits& limits = {}) {
        return FromFile(std::string_view(path.string()), limits);
    }

    // As FromFile, from PNG or JPEG bytes in memory; never reads outside `bytes`.
    static Bitmap FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits = {});

    // Writes the bitmap in the format its name's extension gives, in any
    // case: ".png" as PNG with PngOptions{}, ".jpg" or ".jpeg" as JPEG with
    // JpegOptions{}. Any other name is refused (std::runtime_error) before
    // anything is written.
    // The file is written beside `path` under a new name, flushed to disk and
    // then renamed over `path`, so a failure leaves whatever was at `path` as
    // it was. A path that names something other than a regular file (a
    // device, FIFO, socket, directory, or a symbolic link to one or to
    // nothing) is refused before anything is written; a symbolic link to a
    // regular file replaces that file and stays. An existing file's
    // permissions are kept. Throws std::runtime_error naming the file on
    // failure.
    void Save(std::string_view path) const;
    template <PathLike P>
    void Save(const P& path) const {
        Save(std::string_view(path.c_str()));
    }
    template <WidePathLike P>
    void Save(const P& path) const {
        Save(std::string_view(path.string()));
    }

    // Writes an 8-bit PNG whatever the name: RGBA for the formats with alpha
    // (premultiplied colours are divided back), RGB for the others; each row
    // with the filter whose output has the smallest sum of magnitudes, None's
    // counting 9/16 (no filter at compression 0), deflated at
    // options.compression (on Linux one level higher, at most 9, when 15 of
    // 16 filtered bytes are zero, which costs such images no time). Converts and
    // filters one row at a time; on Linux the filtered image (1 + 3 or 4
    // bytes per pixel) and its compressed stream are held whole, as libdeflate
    // compresses them at once. Throws std::invalid_argument for a level
    // outside 0 to 9.
    void Save(std::string_view path, const PngOptions& options) const;
    template <PathLike P>
    void Save(const P& path, const PngOptions& options) const {
        Save(std::string_view(path.c_str()), options);
    }
    template <WidePathLike P>
    void Save(const P& path, const PngOptions& options) const {
        Save(std::string_view(path.string()), options);
    }

    // Writes a baseline JPEG whatever the name: the colours as stored
    // (premultiplied ones divided back), alpha dropped. The library compresses
    // the whole image at once (a premultiplied bitmap is first copied, 3
    // bytes per pixel). Throws std::invalid_argument for a quality outside
    // 1 to 100.
    void Save(std::string_view path, const JpegOptions& options) const;
    template <PathLike P>
    void Save(const P& path, const JpegOptions& options) const {
        Save(std::string_view(path.c_str()), options);
    }
    template <WidePathLike P>
    void Save(const P& path, const JpegOptions& options) const {
        Save(std::string_view(path.string()), options);
    }

    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }
    kivo::PixelFormat PixelFormat() const noexcept { return format_; }
    // Bytes from one row of the bitmap's own memory to the next.
    std::int32_t Stride() const noexcept { return stride_; }
    // True between LockBits and UnlockBits.
    bool IsLocked() const noexcept { return lock_.Scan0 != nullptr; }

    // Locks `rect` for access in `mode` and layout `format`. In the bitmap's own
    // format the record points into the bitmap itself (no copy, Stride is the
    // bitmap's); in another format it points to a temporary converted copy
    // (read modes fill it, write modes store it back on UnlockBits). Throws
    // std::logic_error when the bitmap is locked already, std::out_of_range for
    // a rectangle that is empty or not inside the image, std::invalid_argument
    // for an unknown mode or format.
    BitmapData LockBits(const Rectangle& rect, ImageLockMode mode, kivo::PixelFormat format);

    // Ends the lock that `data` describes, storing the pixels back for write
    // modes in another format. Throws std::logic_error when the bitmap is not
    // locked, std::invalid_argument when `data` is not this bitmap's lock.
    void UnlockBits(const BitmapData& data);

private:
    // The library's decoders hand a bitmap memory they filled themselves.
    friend struct detail::BitmapAccess;
    Bitmap() noexcept = default;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t stride_ = 0;
    kivo::PixelFormat format_ = kivo::PixelFormat::Format32bppArgb;
    // Owned, from std::calloc (so the pages of a large bitmap are committed
    // only when written); null after a move. Freed by the destructor.
    std::uint8_t* pixels_ = nullptr;

    // The current lock (Scan0 null when unlocked) and what UnlockBits needs.
    BitmapData lock_;
    Rectangle lockRect_;
    ImageLockMode lockMode_ = ImageLockMode::ReadOnly;
    std::uint8_t* lockBuffer_ = nullptr; // owned converted copy (std::malloc), or null
};

} // namespace kivo
KIVO_DETAIL_EXPORT_END
