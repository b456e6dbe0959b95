// PNG encoding: 8-bit RGB or RGBA, every row Up-filtered, deflated by zlib at
// level 5 (memLevel 8) and written as IDAT chunks of up to 256 KiB.
//
// libpng's defaults (level 6, and a choice among the five filters made for
// each row from trial filterings) spend about half their time choosing
// filters. One fixed filter costs a single pass; Up keeps the rows of smooth
// images aligned for deflate, and level 5 is the fastest lazy-matching level
// whose files stay within a few percent of libpng's (levels 1 to 3 match
// greedily and write files 50-90% larger on the benchmark's images).
#include <zlib.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/Adler32.hpp"
#include "drawing/PixelConversion.hpp"
#include "drawing/PngChunks.hpp"
#include "drawing/PngCodec.hpp"
#include "drawing/PngFilters.hpp"
#include "drawing/PngPixels.hpp"
#include "drawing/ReplacingFile.hpp"

namespace kivo::detail {
namespace {

constexpr std::size_t kIdatBytes = std::size_t{1} << 18;

[[noreturn]] void Fail(const char* path, const std::string& what) {
    throw std::runtime_error(std::string("Bitmap::Save(): ") + path + ": " + what);
}

void PutBigEndian32(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The chunks of the file, written through a ReplacingFile.
class ChunkWriter {
public:
    explicit ChunkWriter(ReplacingFile& out) : out_(out) {}

    void Write(const void* bytes, std::size_t n) { out_.Write(bytes, n); }

    // One chunk: length, type, data, CRC of type and data.
    void Chunk(const char* type, const std::uint8_t* data, std::size_t n) {
        std::uint8_t head[8];
        PutBigEndian32(head, static_cast<std::uint32_t>(n));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
        if (n != 0) {
            crc = crc32(crc, data, static_cast<uInt>(n));
        }
        std::uint8_t tail[4];
        PutBigEndian32(tail, static_cast<std::uint32_t>(crc));
        Write(head, sizeof head);
        Write(data, n);
        Write(tail, sizeof tail);
    }

private:
    ReplacingFile& out_;
};

// zlib's raw deflate, with the zlib header and the Adler-32 trailer written
// here (our checksum loop is several times faster than zlib's).
class Deflater {
public:
    explicit Deflater(int level) {
        // Window 32 KiB, zlib's default memory for the hash chains (memLevel 8).
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        // 32 KiB window, deflate; the level's class (fastest, fast, default,
        // best) with check bits that make the pair a multiple of 31.
        constexpr std::uint8_t kFlags[4] = {0x01, 0x5E, 0x9C, 0xDA};
        buffer_[0] = 0x78;
        buffer_[1] = kFlags[level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3];
        used_ = 2;
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses `n` bytes (all of the rest with `last`), writing full IDAT chunks.
    void Add(const std::uint8_t* bytes, std::size_t n, bool last, ChunkWriter& out) {
        adler_ = Adler32(adler_, bytes, n);
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = static_cast<uInt>(n);
        int status = Z_OK;
        do {
            stream_.next_out = buffer_.data() + used_;
            stream_.avail_out = static_cast<uInt>(buffer_.size() - kTrailer - used_);
            status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            used_ = buffer_.size() - kTrailer - stream_.avail_out;
            if (last && status == Z_STREAM_END) {
                PutBigEndian32(buffer_.data() + used_, adler_);
                out.Chunk("IDAT", buffer_.data(), used_ + kTrailer);
                used_ = 0;
            } else if (used_ == buffer_.size() - kTrailer) {
                out.Chunk("IDAT", buffer_.data(), used_);
                used_ = 0;
            }
        } while (stream_.avail_in > 0 || (last && status != Z_STREAM_END));
    }

private:
    static constexpr std::size_t kTrailer = 4;

    z_stream stream_{};
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kIdatBytes);
    std::size_t used_ = 0;
    std::uint32_t adler_ = 1;
};

} // namespace

void EncodePng(const Bitmap& bitmap, const BitmapData& pixels, const char* path, int level) {
    const bool alpha = pixels.PixelFormat == PixelFormat::Format32bppArgb ||
                       pixels.PixelFormat == PixelFormat::Format32bppPArgb;
    // The rows go to the encoder as non-premultiplied BGR or BGRA first.
    const PixelFormat plain = alpha ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
    const std::size_t bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(bitmap.Width());
    const std::size_t length = width * bpp;
    try {
        ReplacingFile file(path);
        ChunkWriter out(file);
        out.Write(kPngSignature, sizeof kPngSignature);
        std::uint8_t ihdr[13] = {};
        PutBigEndian32(ihdr, static_cast<std::uint32_t>(bitmap.Width()));
        PutBigEndian32(ihdr + 4, static_cast<std::uint32_t>(bitmap.Height()));
        ihdr[8] = 8;
        ihdr[9] = alpha ? 6 : 2;
        out.Chunk("IHDR", ihdr, sizeof ihdr);

        // converted (when the format differs), rgb: this row, prior: the one above,
        // filtered: the filter byte and the row.
        std::vector<std::uint8_t> buffers(4 * (length + kFilterPadding) + 1);
        std::uint8_t* converted = buffers.data();
        std::uint8_t* rgb = converted + length + kFilterPadding;
        std::uint8_t* prior = rgb + length + kFilterPadding;
        std::uint8_t* filtered = prior + length + kFilterPadding;
        filtered[0] = 2; // Up
        Deflater deflater(level);
        const auto* rows = static_cast<const std::uint8_t*>(pixels.Scan0);
        for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * pixels.Stride;
            if (pixels.PixelFormat != plain) {
                ConvertPixels(row, pixels.Stride, pixels.PixelFormat, converted, 0, plain,
                              bitmap.Width(), 1);
                row = converted;
            }
            // Blue and red change places: the swap is its own inverse.
            SwapRedBlue(row, rgb, static_cast<std::uint32_t>(bitmap.Width()), bpp);
            FilterRow(2, rgb, prior, filtered + 1, length, bpp);
            deflater.Add(filtered, length + 1, y + 1 == bitmap.Height(), out);
            std::swap(rgb, prior);
        }
        out.Chunk("IEND", ihdr, 0);
        file.Commit();
    } catch (const std::bad_alloc&) {
        Fail(path, "not enough memory to encode the image");
    }
}

} // namespace kivo::detail
