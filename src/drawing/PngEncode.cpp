// PNG encoding: 8-bit RGB or RGBA, each row with the filter of the smallest
// sum of magnitudes (PngFilterChoice), written as IDAT chunks of up to 256 KiB.
//
// On Linux the filtered rows are gathered and compressed at once by libdeflate
// at the asked level (one higher for nearly all-zero filtered images): at the
// default, 6, its files are no larger than libpng's defaults (zlib level 6
// with the plain sum heuristic) on the benchmark's photograph, screenshot,
// illustration and chart, in about the time zlib level 5 took over
// Up-filtered rows before. Without libdeflate (the Windows build) the rows
// stream through zlib's deflate at the asked level.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/Adler32.hpp"
#include "drawing/DeflateWhole.hpp"
#include "drawing/PixelConversion.hpp"
#include "drawing/PngChunks.hpp"
#include "drawing/PngCodec.hpp"
#include "drawing/PngFilterChoice.hpp"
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

// The level the whole filtered image is compressed at: one above `level`
// (at most 9) when at least 15 of every 16 filtered bytes are zero (flat
// pictures such as charts and diagrams), where the higher level costs about
// the same time and saves a little; `level` otherwise.
int WholeLevel(const std::vector<std::uint8_t>& filtered, int level) noexcept {
    if (level == 0 || level >= 9) {
        return level;
    }
    std::size_t nonzero = 0;
    for (const std::uint8_t byte : filtered) {
        nonzero += byte != 0 ? 1 : 0;
    }
    return nonzero * 16 <= filtered.size() ? level + 1 : level;
}

} // namespace

void EncodePng(const Bitmap& bitmap, const BitmapData& pixels, const char* path, int level) {
    const bool alpha = pixels.PixelFormat == PixelFormat::Format32bppArgb ||
                       pixels.PixelFormat == PixelFormat::Format32bppPArgb;
    // The rows go to the encoder as non-premultiplied BGR or BGRA first.
    const PixelFormat plain = alpha ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
    const std::size_t bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(bitmap.Width());
    const auto height = static_cast<std::size_t>(bitmap.Height());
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

        // converted (when the format differs), rgb: this row, prior: the one
        // above, stored: a filter byte of 0 and the row, for level 0.
        std::vector<std::uint8_t> buffers(4 * (length + kFilterPadding) + 1);
        std::uint8_t* converted = buffers.data();
        std::uint8_t* rgb = converted + length + kFilterPadding;
        std::uint8_t* prior = rgb + length + kFilterPadding;
        std::uint8_t* stored = prior + length + kFilterPadding;
        FilterChoice choice(length, bpp);
        // The whole filtered image compressed at once where the build can
        // (libdeflate: faster and smaller than zlib at the same level), else
        // each row streamed through zlib's deflate.
        std::vector<std::uint8_t> all;
        bool whole = HaveDeflateWhole();
        if (whole) {
            try {
                all.reserve(height * (1 + length));
            } catch (const std::bad_alloc&) {
                whole = false;
            }
        }
        std::optional<Deflater> deflater;
        if (!whole) {
            deflater.emplace(level);
        }
        const auto* rows = static_cast<const std::uint8_t*>(pixels.Scan0);
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * pixels.Stride;
            if (pixels.PixelFormat != plain) {
                ConvertPixels(row, pixels.Stride, pixels.PixelFormat, converted, 0, plain,
                              bitmap.Width(), 1);
                row = converted;
            }
            // Blue and red change places: the swap is its own inverse.
            SwapRedBlue(row, rgb, static_cast<std::uint32_t>(width), bpp);
            const std::uint8_t* filtered = stored;
            if (level == 0) {
                std::memcpy(stored + 1, rgb, length); // stored data: filters gain nothing
            } else {
                filtered = choice.Filter(rgb, prior);
            }
            if (whole) {
                all.insert(all.end(), filtered, filtered + 1 + length);
            } else {
                deflater->Add(filtered, length + 1, y + 1 == height, out);
            }
            std::swap(rgb, prior);
        }
        if (whole) {
            const std::vector<std::uint8_t> stream =
                DeflateWhole(all.data(), all.size(), WholeLevel(all, level));
            for (std::size_t at = 0; at < stream.size(); at += kIdatBytes) {
                out.Chunk("IDAT", stream.data() + at, std::min(kIdatBytes, stream.size() - at));
            }
        }
        out.Chunk("IEND", ihdr, 0);
        file.Commit();
    } catch (const std::bad_alloc&) {
        Fail(path, "not enough memory to encode the image");
    }
}

} // namespace kivo::detail
