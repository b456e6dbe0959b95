// PNG decoding: the chunk layer, then the image data inflated whole by the
// fast inflater where it fits the limits (else by zlib's inflate fed one IDAT
// piece after the other), scanlines unfiltered and expanded straight into the
// bitmap's rows. The commonest files (8-bit RGB or RGBA, not interlaced) are
// inflated into the bitmap's own memory and unfiltered where they lie.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "drawing/Adler32.hpp"
#include "drawing/BitmapAccess.hpp"
#include "drawing/BitmapSize.hpp"
#include "drawing/InflateWhole.hpp"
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

// Filtered rows from zlib's streaming inflate, one at a time into two row
// buffers (this row and the one above).
class StreamRows {
public:
    StreamRows(Inflater& inflater, std::size_t widest)
        : inflater_(inflater), buffers_(2 * (1 + widest + kFilterPadding)), row_(buffers_.data()),
          prior_(row_ + 1 + widest + kFilterPadding) {}

    void StartPass(std::size_t length) { std::memset(prior_, 0, 1 + length); }
    // The next row, filter byte first; empty `problem` on success.
    std::uint8_t* Next(std::size_t length, std::string& problem) {
        problem = inflater_.Read(row_, 1 + length);
        return row_;
    }
    const std::uint8_t* Prior() const noexcept { return prior_; }
    void Done() noexcept { std::swap(row_, prior_); }
    std::string Finish() { return inflater_.Finish(); }

private:
    Inflater& inflater_;
    std::vector<std::uint8_t> buffers_;
    std::uint8_t* row_;
    std::uint8_t* prior_;
};

// Filtered rows already inflated, one after the other in one buffer; each is
// unfiltered in place, the row above being the previous one of the pass.
class WholeRows {
public:
    WholeRows(std::uint8_t* all, std::size_t widest)
        : all_(all), zeros_(1 + widest + kFilterPadding) {}

    void StartPass(std::size_t) noexcept { prior_ = zeros_.data(); }
    // The row's Adler-32 is summed here, while it is in the cache for unfiltering.
    std::uint8_t* Next(std::size_t length, std::string&) noexcept {
        std::uint8_t* row = all_ + at_;
        at_ += 1 + length;
        last_ = row;
        adler_ = Adler32(adler_, row, 1 + length);
        return row;
    }
    const std::uint8_t* Prior() const noexcept { return prior_; }
    void Done() noexcept { prior_ = last_; }
    std::string Finish() { return {}; }
    std::uint32_t Adler() const noexcept { return adler_; }

private:
    std::uint8_t* all_;
    std::vector<std::uint8_t> zeros_;
    std::size_t at_ = 0;
    const std::uint8_t* prior_ = nullptr;
    const std::uint8_t* last_ = nullptr;
    std::uint32_t adler_ = 1;
};

// Unfilters every row of every pass from `rows` and writes its pixels into
// the locked bitmap.
template <class Rows>
void DecodeRows(const PngHeader& h, const PngPixelRule& rule, const BitmapData& data, Rows& rows,
                const char* operation, const std::string& source) {
    auto* const pixels = static_cast<std::uint8_t*>(data.Scan0);
    const std::size_t bpp = std::max<std::size_t>(1, h.BitsPerPixel() / 8);
    const std::size_t out = rule.OutBytes();
    for (const PngPass& pass : Passes(h)) {
        const std::uint32_t width = PassSize(h.width, pass.x0, pass.dx);
        if (width == 0) {
            continue;
        }
        const auto length = static_cast<std::size_t>(RowBytes(width, h.BitsPerPixel()));
        rows.StartPass(length);
        for (std::uint32_t y = pass.y0; y < h.height; y += pass.dy) {
            std::string problem;
            std::uint8_t* row = rows.Next(length, problem);
            if (!problem.empty()) {
                Fail(operation, source, problem + " (at row " + std::to_string(y) + ")");
            }
            if (!UnfilterRow(row[0], row + 1, rows.Prior() + 1, length, bpp)) {
                Fail(operation, source,
                     "corrupt PNG data: unknown filter type " + std::to_string(row[0]) +
                         " in row " + std::to_string(y));
            }
            rule.Expand(row + 1, width,
                        pixels + static_cast<std::size_t>(y) * data.Stride + pass.x0 * out,
                        pass.dx * out);
            rows.Done();
        }
    }
    if (std::string problem = rows.Finish(); !problem.empty()) {
        Fail(operation, source, problem);
    }
}

// True when the zlib header of `stream` is one the streaming path accepts
// (deflate, a window of at most 32 KiB, the check bits right, no dictionary).
bool PlainZlibHeader(std::span<const std::uint8_t> stream) noexcept {
    if (stream.size() < 2) {
        return false;
    }
    const bool deflate = (stream[0] & 0x0F) == 8 && (stream[0] >> 4) <= 7;
    return deflate && ((stream[0] << 8) | stream[1]) % 31 == 0 && (stream[1] & 0x20) == 0;
}

// The image data as one span: the IDAT chunk itself when there is one, else
// the chunks copied end to end into `joined` (may throw std::bad_alloc).
std::span<const std::uint8_t> WholeStream(const PngLayout& layout,
                                          std::vector<std::uint8_t>& joined) {
    if (layout.idat.size() == 1) {
        return layout.idat.front();
    }
    joined.reserve(static_cast<std::size_t>(layout.idatBytes));
    for (const std::span<const std::uint8_t>& piece : layout.idat) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    return joined;
}

// The fast path: the whole image data inflated at once (libdeflate) into one
// buffer of the filtered rows, then unfiltered in place. Taken only when that
// buffer fits BitmapLimits::MaxBytes beside the bitmap, and only for a stream
// that is valid, ends with the image and carries a matching (or no) Adler-32:
// false for anything else, and the streaming path then decodes the same
// bytes and says what is wrong, so both give the same pixels and errors.
bool DecodeWhole(const PngLayout& layout, const BitmapLimits& limits, const PngPixelRule& rule,
                 const BitmapData& data, const char* operation, const std::string& source) {
    const PngHeader& h = layout.header;
    const std::uint64_t needed = ScanlineBytes(h);
    if (needed + kFilterPadding > limits.MaxBytes) {
        return false;
    }
    std::vector<std::uint8_t> joined;
    std::span<const std::uint8_t> stream;
    // Not zeroed: pages are committed only as the inflater writes them, so a
    // stream that ends early costs only what it held.
    std::unique_ptr<std::uint8_t[]> all;
    const auto size = static_cast<std::size_t>(needed);
    try {
        stream = WholeStream(layout, joined);
        if (!PlainZlibHeader(stream)) {
            return false;
        }
        all.reset(new std::uint8_t[size + kFilterPadding]);
        std::memset(all.get() + size, 0, kFilterPadding);
    } catch (const std::bad_alloc&) {
        return false; // the streaming path needs far less
    }
    std::size_t consumed = 0;
    if (!InflateWhole(stream.subspan(2), all.get(), size, consumed)) {
        return false;
    }
    const auto widest = static_cast<std::size_t>(RowBytes(h.width, h.BitsPerPixel()));
    WholeRows rows(all.get(), widest);
    DecodeRows(h, rule, data, rows, operation, source);
    // A checksum that does not match sends the image down the streaming path,
    // which writes every row again and says so.
    const std::span<const std::uint8_t> trailer = stream.subspan(2 + consumed);
    if (trailer.size() >= 4) {
        const std::uint32_t stored = (std::uint32_t{trailer[0]} << 24) |
                                     (std::uint32_t{trailer[1]} << 16) |
                                     (std::uint32_t{trailer[2]} << 8) | trailer[3];
        return stored == rows.Adler();
    }
    return true;
}

// Whether the image is one DecodeInPlace takes: 8-bit RGB without tRNS, or
// RGBA, not interlaced. Their scanlines hold the bitmap's pixels with red and
// blue exchanged, a filter byte before each row and no padding.
bool InPlaceKind(const PngLayout& layout) noexcept {
    const PngHeader& h = layout.header;
    return !h.interlaced && h.depth == 8 &&
           ((h.colour == PngColour::Rgb && !layout.hasTrns) || h.colour == PngColour::Rgba);
}

// The commonest files decoded in one buffer, which becomes the bitmap's: the
// filtered rows are inflated (libdeflate) into its end, then each row, in
// order, has its checksum summed, is copied down to its place in the bitmap
// with red and blue exchanged, and is unfiltered there against the row above
// (already in place). The exchange may come first because each filter works
// on the bytes of one channel alone. Each row moves towards the start of the
// buffer and never over a row still to come: a filtered row is at least as
// long as the bitmap's row it becomes unless the bitmap's rows are padded,
// and then the filtered rows start far enough in. Memory: max(the bitmap,
// the filtered rows) plus 16 bytes, against twice that for a separate
// buffer. Empty when the buffer would exceed the limits, memory is short or
// the stream is not complete, valid and checked; the caller then takes the
// streaming path, which says what is wrong.
std::optional<Bitmap> DecodeInPlace(const PngLayout& layout, const BitmapLimits& limits,
                                    PixelFormat format) {
    const PngHeader& h = layout.header;
    const std::size_t bpp = h.colour == PngColour::Rgba ? 4 : 3;
    const auto length = static_cast<std::size_t>(h.width) * bpp;
    const auto stride = static_cast<std::uint64_t>(StrideFor(h.width, format));
    const std::uint64_t sizes[2] = {ScanlineBytes(h), stride * h.height};
    const std::uint64_t largest = std::max(sizes[0], sizes[1]);
    if (largest + kFilterPadding > limits.MaxBytes || largest + kFilterPadding > SIZE_MAX) {
        return std::nullopt;
    }
    const auto filtered = static_cast<std::size_t>(sizes[0]);
    const auto total = static_cast<std::size_t>(largest);
    std::vector<std::uint8_t> joined;
    std::span<const std::uint8_t> stream;
    std::vector<std::uint8_t> zeros;
    try {
        stream = WholeStream(layout, joined);
        zeros.resize(length + kFilterPadding);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!PlainZlibHeader(stream)) {
        return std::nullopt;
    }
    // Not zeroed: every byte of every row is written (the padding of 24-bit
    // rows explicitly), and pages are committed only as they are.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(std::malloc(total + kFilterPadding)), &std::free);
    if (buffer == nullptr) {
        return std::nullopt;
    }
    std::uint8_t* const pixels = buffer.get();
    std::uint8_t* const rows = pixels + (total - filtered);
    std::memset(pixels + total, 0, kFilterPadding);
    std::size_t consumed = 0;
    if (!InflateWhole(stream.subspan(2), rows, filtered, consumed)) {
        return std::nullopt;
    }
    std::uint32_t adler = 1;
    const std::uint8_t* prior = zeros.data();
    for (std::size_t y = 0; y < h.height; ++y) {
        const std::uint8_t* from = rows + y * (1 + length);
        std::uint8_t* to = pixels + y * static_cast<std::size_t>(stride);
        const std::uint8_t type = from[0];
        adler = Adler32(adler, from, 1 + length);
        SwapRedBlue(from + 1, to, h.width, bpp);
        std::memset(to + length, 0, static_cast<std::size_t>(stride) - length);
        if (!UnfilterRow(type, to, prior, length, bpp)) {
            return std::nullopt;
        }
        prior = to;
    }
    const std::span<const std::uint8_t> trailer = stream.subspan(2 + consumed);
    if (trailer.size() >= 4) {
        const std::uint32_t stored = (std::uint32_t{trailer[0]} << 24) |
                                     (std::uint32_t{trailer[1]} << 16) |
                                     (std::uint32_t{trailer[2]} << 8) | trailer[3];
        if (stored != adler) {
            return std::nullopt;
        }
    }
    return BitmapAccess::Adopt(static_cast<std::int32_t>(h.width),
                               static_cast<std::int32_t>(h.height), format, buffer.release());
}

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

    const bool inPlace = InPlaceKind(layout);
    if (inPlace && HaveInflateWhole()) {
        if (std::optional<Bitmap> whole = DecodeInPlace(layout, limits, format)) {
            return std::move(*whole);
        }
    }
    Bitmap bitmap(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), format,
                  limits);
    const BitmapData data =
        bitmap.LockBits({0, 0, bitmap.Width(), bitmap.Height()}, ImageLockMode::WriteOnly, format);
    // The in-place decode has already tried the whole-stream inflate on these.
    if (inPlace || !DecodeWhole(layout, limits, rule, data, operation, source)) {
        Inflater inflater(layout.idat);
        if (!inflater.Ready()) {
            Fail(operation, source, "zlib could not start");
        }
        if (std::string problem = inflater.Start(); !problem.empty()) {
            Fail(operation, source, problem);
        }
        const auto widest = static_cast<std::size_t>(RowBytes(h.width, h.BitsPerPixel()));
        StreamRows rows(inflater, widest);
        DecodeRows(h, rule, data, rows, operation, source);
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
