// PNG decoding: the chunk layer, zlib's inflate fed one IDAT piece after the
// other, scanlines unfiltered and expanded straight into the bitmap's rows.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "drawing/Adler32.hpp"
#include "drawing/BitmapSize.hpp"
#include "drawing/PngChunks.hpp"
#include "drawing/PngCodec.hpp"
#include "drawing/PngFilters.hpp"
#include "drawing/PngPixels.hpp"

namespace kivo::detail {
namespace {

[[noreturn]] void Fail(const char* operation, const std::string& source, const std::string& what) {
    throw std::runtime_error(std::string(operation) + ": " + source + ": " + what);
}

std::uint64_t RowBytes(std::uint64_t pixels, std::uint32_t bitsPerPixel) noexcept {
    return (pixels * bitsPerPixel + 7) / 8;
}

// Pixels of one pass along a side of `size` pixels, from `first` in steps of `step`.
std::uint32_t PassSize(std::uint32_t size, std::uint32_t first, std::uint32_t step) noexcept {
    return size > first ? (size - first + step - 1) / step : 0;
}

std::span<const PngPass> Passes(const PngHeader& h) noexcept {
    static constexpr PngPass kWhole[1] = {{0, 0, 1, 1}};
    return h.interlaced ? std::span<const PngPass>(kAdam7) : std::span<const PngPass>(kWhole);
}

// Bytes of filtered scanlines (filter bytes included) the image needs.
std::uint64_t ScanlineBytes(const PngHeader& h) noexcept {
    std::uint64_t total = 0;
    for (const PngPass& p : Passes(h)) {
        const std::uint32_t w = PassSize(h.width, p.x0, p.dx);
        const std::uint32_t rows = PassSize(h.height, p.y0, p.dy);
        if (w != 0) {
            total += std::uint64_t{rows} * (1 + RowBytes(w, h.BitsPerPixel()));
        }
    }
    return total;
}

// zlib's raw inflate over the IDAT pieces in order. The two-byte zlib header
// and the Adler-32 trailer are handled here, the checksum with our own vector
// loop, which is several times faster than zlib's.
class Inflater {
public:
    explicit Inflater(const std::vector<std::span<const std::uint8_t>>& pieces) : pieces_(pieces) {
        const int status = inflateInit2(&stream_, -15);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        ready_ = status == Z_OK;
    }
    ~Inflater() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Ready() const noexcept { return ready_; }

    // Checks the zlib header. Empty on success, else what is wrong.
    std::string Start() {
        std::uint8_t header[2];
        if (!Take(header, 2)) {
            return "truncated PNG data: the image data ends early";
        }
        const bool deflate = (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7;
        if (!deflate || ((header[0] << 8) | header[1]) % 31 != 0 || (header[1] & 0x20) != 0) {
            return "corrupt PNG data: incorrect header check";
        }
        return {};
    }

    // Fills out[0..n) with inflated bytes. Empty on success, else what stopped it.
    std::string Read(std::uint8_t* out, std::size_t n) {
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(n);
        while (stream_.avail_out > 0) {
            if (std::string problem = Step(); !problem.empty()) {
                return problem;
            }
            if (ended_ && stream_.avail_out > 0) {
                return "corrupt PNG data: the image data ends early (not enough image data)";
            }
        }
        adler_ = Adler32(adler_, out, n);
        return {};
    }

    // After the last row: inflates what remains and checks the Adler-32 sum.
    // Data beyond the image and a stream that stops before its checksum are
    // accepted, as common decoders do; corrupt data is not.
    std::string Finish() {
        std::uint8_t scratch[256];
        while (!ended_) {
            stream_.next_out = scratch;
            stream_.avail_out = sizeof scratch;
            if (std::string problem = Step(); !problem.empty()) {
                return exhausted_ ? std::string() : problem;
            }
            adler_ = Adler32(adler_, scratch, sizeof scratch - stream_.avail_out);
        }
        std::uint8_t trailer[4];
        if (!Take(trailer, 4)) {
            return {};
        }
        const std::uint32_t stored = (std::uint32_t{trailer[0]} << 24) |
                                     (std::uint32_t{trailer[1]} << 16) |
                                     (std::uint32_t{trailer[2]} << 8) | trailer[3];
        return stored == adler_ ? std::string() : "corrupt PNG data: incorrect data check";
    }

private:
    // One call of inflate, with the next piece of input when it needs one.
    std::string Step() {
        if (stream_.avail_in == 0 && !NextPiece()) {
            exhausted_ = true;
            return "truncated PNG data: the image data ends early";
        }
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ended_ = true;
        } else if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return std::string("corrupt PNG data: ") +
                   (stream_.msg != nullptr ? stream_.msg : "invalid compressed data");
        }
        return {};
    }

    bool NextPiece() noexcept {
        if (next_ == pieces_.size()) {
            return false;
        }
        stream_.next_in = const_cast<Bytef*>(pieces_[next_].data());
        stream_.avail_in = static_cast<uInt>(pieces_[next_].size());
        ++next_;
        return true;
    }

    // Copies the next `n` bytes of input (outside the deflate data) to `out`.
    bool Take(std::uint8_t* out, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) {
            while (stream_.avail_in == 0) {
                if (!NextPiece()) {
                    return false;
                }
            }
            out[i] = *stream_.next_in++;
            --stream_.avail_in;
        }
        return true;
    }

    const std::vector<std::span<const std::uint8_t>>& pieces_;
    std::size_t next_ = 0;
    z_stream stream_{};
    std::uint32_t adler_ = 1;
    bool ready_ = false;
    bool ended_ = false;
    bool exhausted_ = false;
};

Bitmap Decode(const PngLayout& layout, const BitmapLimits& limits, const char* operation,
              const std::string& source) {
    const PngHeader& h = layout.header;
    const PngPixelRule rule(layout);
    const PixelFormat format =
        rule.Alpha() ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
    if (const std::string problem = SizeLimitProblem(h.width, h.height, format, limits);
        !problem.empty()) {
        Fail(operation, source, problem);
    }
    const std::uint64_t needed = ScanlineBytes(h);
    if (needed > layout.idatBytes * kZlibMaxRatio) {
        Fail(operation, source,
             "corrupt PNG data: " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                 " pixels need " + std::to_string(needed) + " bytes of image data, more than " +
                 std::to_string(layout.idatBytes) + " compressed bytes can hold");
    }

    Inflater inflater(layout.idat);
    if (!inflater.Ready()) {
        Fail(operation, source, "zlib could not start");
    }
    if (std::string problem = inflater.Start(); !problem.empty()) {
        Fail(operation, source, problem);
    }
    Bitmap bitmap(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), format,
                  limits);
    const BitmapData data =
        bitmap.LockBits({0, 0, bitmap.Width(), bitmap.Height()}, ImageLockMode::WriteOnly, format);
    auto* const pixels = static_cast<std::uint8_t*>(data.Scan0);

    const std::size_t bpp = std::max<std::size_t>(1, h.BitsPerPixel() / 8);
    const auto widest = static_cast<std::size_t>(RowBytes(h.width, h.BitsPerPixel()));
    // Each buffer: the filter byte, the row, then padding for the vector loops.
    std::vector<std::uint8_t> buffers(2 * (1 + widest + kFilterPadding));
    std::uint8_t* row = buffers.data();
    std::uint8_t* prior = row + 1 + widest + kFilterPadding;

    const std::size_t out = rule.OutBytes();
    for (const PngPass& pass : Passes(h)) {
        const std::uint32_t width = PassSize(h.width, pass.x0, pass.dx);
        if (width == 0) {
            continue;
        }
        const auto length = static_cast<std::size_t>(RowBytes(width, h.BitsPerPixel()));
        std::memset(prior, 0, 1 + length);
        for (std::uint32_t y = pass.y0; y < h.height; y += pass.dy) {
            if (std::string problem = inflater.Read(row, 1 + length); !problem.empty()) {
                Fail(operation, source, problem + " (at row " + std::to_string(y) + ")");
            }
            if (!UnfilterRow(row[0], row + 1, prior + 1, length, bpp)) {
                Fail(operation, source,
                     "corrupt PNG data: unknown filter type " + std::to_string(row[0]) +
                         " in row " + std::to_string(y));
            }
            rule.Expand(row + 1, width,
                        pixels + static_cast<std::size_t>(y) * data.Stride + pass.x0 * out,
                        pass.dx * out);
            std::swap(row, prior);
        }
    }
    if (std::string problem = inflater.Finish(); !problem.empty()) {
        Fail(operation, source, problem);
    }
    bitmap.UnlockBits(data);
    return bitmap;
}

} // namespace

Bitmap DecodePng(std::span<const std::uint8_t> bytes, const BitmapLimits& limits,
                 const char* operation, const std::string& source) {
    try {
        PngLayout layout;
        if (std::string problem = ReadPngLayout(bytes, layout); !problem.empty()) {
            Fail(operation, source, problem);
        }
        return Decode(layout, limits, operation, source);
    } catch (const std::bad_alloc&) {
        Fail(operation, source, "not enough memory to decode the image");
    }
}

} // namespace kivo::detail
