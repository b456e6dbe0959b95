/*
 * Walks a JPEG file from marker to marker by the segment lengths, without decoding any image data.
 * ReadJpegInfo fills a JpegInfo up to the first scan header, and the JpegInfo methods derive block
 * counts and decoder memory from those fields. JpegEndProblem then continues from the `scanData`
 * offset that ReadJpegInfo stored, so it must run after it. Both report a problem as text and
 * success as an empty string, and both compare lengths with the bytes left before reading a
 * segment.
 */
#include "drawing/JpegMarkers.hpp"

#include <algorithm>
#include <cstring>

namespace kivo::detail {
namespace {

// Reads two bytes without a bounds check, so callers make sure of them first. The bytes 01 2C give
// 300.
std::uint32_t Big16(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

// A field of the TIFF structure inside an EXIF segment, in its byte order.
struct Tiff {
    std::span<const std::uint8_t> bytes;
    bool little = false;

    // Subtracting only after the first comparison avoids the wraparound that `at + n` could have.
    // With 20 bytes, 8 bytes at offset 12 fit, while 8 at offset 13 do not.
    bool Has(std::size_t at, std::size_t n) const noexcept {
        return at <= bytes.size() && n <= bytes.size() - at;
    }
    std::uint32_t U16(std::size_t at) const noexcept {
        const std::uint8_t* p = bytes.data() + at;
        return little ? (p[0] | (std::uint32_t{p[1]} << 8)) : Big16(p);
    }
    std::uint32_t U32(std::size_t at) const noexcept {
        // The byte order decides both the bytes within each half and which half is the high one,
        // so `little` must be set before the first call.
        return little ? (U16(at) | (U16(at + 2) << 16)) : ((U16(at) << 16) | U16(at + 2));
    }
};

// The orientation tag (0x0112) of the first image directory of an EXIF
// segment's data after "Exif\0\0"; 1 when there is none or it is invalid.
int ExifOrientation(std::span<const std::uint8_t> data) noexcept {
    Tiff tiff{data};
    if (!tiff.Has(0, 8)) {
        return 1;
    }
    if (data[0] == 'I' && data[1] == 'I') {
        tiff.little = true;
    } else if (data[0] != 'M' || data[1] != 'M') {
        return 1;
    }
    if (tiff.U16(2) != 42) {
        return 1;
    }
    // The offset counts from the byte-order mark, which is the start of `data`. It can be any
    // 32-bit value, hence the check before the entry count is read.
    const std::size_t ifd = tiff.U32(4);
    if (!tiff.Has(ifd, 2)) {
        return 1;
    }
    const std::uint32_t entries = tiff.U16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 1 starts at
        // 8 + 2 + 12 = 22. The count comes from the file, so each entry is checked and the first
        // that does not fit ends the search.
        const std::size_t entry = ifd + 2 + std::size_t{12} * i;
        if (!tiff.Has(entry, 12)) {
            return 1;
        }
        // A SHORT (type 3) holding one value, stored in the entry itself.
        if (tiff.U16(entry) == 0x0112) {
            // A SHORT fills the first two bytes of the 4-byte value field in either byte order.
            // Reading all four in a big-endian file would turn 6 into 0x00060000.
            const std::uint32_t value = tiff.U16(entry + 8);
            const bool valid = tiff.U16(entry + 2) == 3 && tiff.U32(entry + 4) == 1;
            return valid && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

bool IsFrameMarker(std::uint8_t m) noexcept {
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Rounds up, so a partly filled block counts as a whole one: 17 / 8 gives 3. `b` must not be zero.
std::uint32_t CeilDiv(std::uint64_t a, std::uint64_t b) noexcept {
    return static_cast<std::uint32_t>((a + b - 1) / b);
}

} // namespace

bool HasJpegSignature(std::span<const std::uint8_t> bytes) noexcept {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Each component is scaled by its share of the largest sampling factors, then cut into 8x8 blocks.
// For 100x50 with factors 2x2, 1x1, 1x1, the first has 13 * 7 = 91 blocks and the others, at
// 50x25, have 7 * 4 = 28 each: 147 in all, or 18816 coefficient bytes if progressive.
std::uint64_t JpegInfo::Blocks() const noexcept {
    std::uint32_t hMax = 1;
    std::uint32_t vMax = 1;
    for (std::uint32_t c = 0; c < components; ++c) {
        hMax = std::max<std::uint32_t>(hMax, component[c].h);
        vMax = std::max<std::uint32_t>(vMax, component[c].v);
    }
    std::uint64_t blocks = 0;
    for (std::uint32_t c = 0; c < components; ++c) {
        const std::uint32_t w = CeilDiv(std::uint64_t{width} * component[c].h, hMax);
        const std::uint32_t h = CeilDiv(std::uint64_t{height} * component[c].v, vMax);
        blocks += std::uint64_t{CeilDiv(w, 8)} * CeilDiv(h, 8);
    }
    return blocks;
}

std::uint64_t JpegInfo::CoefficientBytes() const noexcept {
    // 64 coefficients of 2 bytes for every block (padded to whole MCUs, which
    // adds less than one block row and column per component).
    return progressive || multiScan ? Blocks() * 128 : 0;
}

// Expects a freshly constructed `info`: `adobe` is never cleared here, and an orientation other
// than 1 is kept. After a failure `info` holds whatever was read before it.
std::string ReadJpegInfo(std::span<const std::uint8_t> bytes, JpegInfo& info) {
    if (!HasJpegSignature(bytes)) {
        return bytes.empty() ? "no data" : kNotAnImage;
    }
    bool frame = false;
    std::size_t at = 2;
    for (;;) {
        // Any number of 0xFF fill bytes come before a marker's code.
        while (at < bytes.size() && bytes[at] == 0xFF && at + 1 < bytes.size() &&
               bytes[at + 1] == 0xFF) {
            // Stops on the last 0xFF of a run, so that the byte after it is the marker's code.
            ++at;
        }
        if (at + 2 > bytes.size()) {
            return "truncated JPEG data: the file ends before the image data";
        }
        if (bytes[at] != 0xFF) {
            return "corrupt JPEG data: no marker at byte " + std::to_string(at);
        }
        const std::uint8_t marker = bytes[at + 1];
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // markers without a segment
        }
        if (marker == 0xD9 || marker == 0xD8) {
            return "corrupt JPEG data: no image data before the end of the image";
        }
        if (at + 2 > bytes.size()) {
            return "truncated JPEG data: the file ends before the image data";
        }
        const std::uint32_t length = Big16(bytes.data() + at);
        // The length includes its own two bytes. A smaller value would make `length - 2` wrap
        // around below.
        if (length < 2) {
            return "corrupt JPEG data: a marker segment with an invalid length at byte " +
                   std::to_string(at - 2);
        }
        if (length > bytes.size() - at) {
            return "truncated JPEG data: a marker segment at byte " + std::to_string(at - 2) +
                   " reaches past the end";
        }
        const std::span<const std::uint8_t> data = bytes.subspan(at + 2, length - 2);
        at += length;
        if (marker == 0xE1 && data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
            // The first EXIF segment that gives an orientation other than 1 wins; later ones are
            // not read.
            if (info.orientation == 1) {
                info.orientation = ExifOrientation(data.subspan(6));
            }
        } else if (marker == 0xEE && data.size() >= 5 &&
                   std::memcmp(data.data(), "Adobe", 5) == 0) {
            info.adobe = true;
        } else if (IsFrameMarker(marker)) {
            if (frame) {
                return "corrupt JPEG data: a second frame header";
            }
            frame = true;
            if (data.size() < 6) {
                return "corrupt JPEG data: a frame header too short";
            }
            info.height = Big16(data.data() + 1);
            info.width = Big16(data.data() + 3);
            info.components = data[5];
            // This also keeps the loop below within the four elements of `component`.
            if (info.components != 1 && info.components != 3 && info.components != 4) {
                return "unsupported JPEG data: " + std::to_string(info.components) +
                       " colour components";
            }
            if (data.size() < 6 + std::size_t{3} * info.components) {
                return "corrupt JPEG data: a frame header too short";
            }
            for (std::uint32_t c = 0; c < info.components; ++c) {
                // Each component takes three bytes, the sampling factors in the middle one: 0x21
                // means 2 horizontally and 1 vertically.
                const std::uint8_t sampling = data[6 + 3 * c + 1];
                info.component[c] = {static_cast<std::uint8_t>(sampling >> 4),
                                     static_cast<std::uint8_t>(sampling & 0x0F)};
                if (info.component[c].h < 1 || info.component[c].h > 4 || info.component[c].v < 1 ||
                    info.component[c].v > 4) {
                    return "corrupt JPEG data: invalid sampling factors";
                }
            }
            info.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            // IsFrameMarker has already excluded 0xCC, so this covers 0xC9 to 0xCF without it.
            info.arithmetic = marker >= 0xC9;
            if (info.width == 0 || info.height == 0) {
                return "unsupported JPEG data: the image size " + std::to_string(info.width) + "x" +
                       std::to_string(info.height) + " is empty";
            }
        } else if (marker == 0xDA) {
            if (!frame) {
                return "corrupt JPEG data: image data before the frame header";
            }
            // The first byte of a scan header is its component count: 1 in a three-component frame
            // means more scans must follow. An empty header is counted as multi-scan, which gives
            // the larger memory estimate.
            info.multiScan = data.empty() || data[0] < info.components;
            info.scanData = at;
            return {};
        }
    }
}

std::string JpegEndProblem(std::span<const std::uint8_t> bytes, std::size_t scanData) {
    const std::uint8_t* const begin = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t at = scanData;
    for (;;) {
        // Entropy-coded data: 0xFF is followed by a stuffed 0x00, a restart
        // marker or more 0xFF fill bytes; anything else is the next marker.
        for (;;) {
            if (at >= size) {
                return "truncated JPEG data: the file ends inside the image data";
            }
            const void* ff = std::memchr(begin + at, 0xFF, size - at);
            // A lone 0xFF as the last byte counts as truncation too, which keeps the read of
            // `begin[at]` in bounds.
            if (ff == nullptr || static_cast<const std::uint8_t*>(ff) + 1 == begin + size) {
                return "truncated JPEG data: the file ends inside the image data";
            }
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - begin) + 1;
            const std::uint8_t next = begin[at];
            if (next == 0xFF) {
                continue; // a fill byte: the 0xFF at `at` starts the marker
            }
            ++at;
            // FF 00 and FF D3 stay inside the image data; FF D9 or FF C4 leaves the loop with `at`
            // just past the code.
            if (next != 0x00 && (next < 0xD0 || next > 0xD7)) {
                break;
            }
        }
        const std::uint8_t marker = begin[at - 1];
        if (marker == 0xD9) {
            return {};
        }
        if (marker == 0x01 || marker == 0xD8) {
            continue; // no segment follows (a stray start of image is the library's to judge)
        }
        // A segment between scans (tables, a scan header, a DNL): its length,
        // then, after a scan header, that scan's data.
        if (size - at < 2) {
            return "truncated JPEG data: the file ends inside the image data";
        }
        const std::uint32_t length = Big16(begin + at);
        if (length < 2) {
            return "corrupt JPEG data: a marker segment with an invalid length at byte " +
                   std::to_string(at - 2);
        }
        if (length > size - at) {
            return "truncated JPEG data: a marker segment at byte " + std::to_string(at - 2) +
                   " reaches past the end";
        }
        // Jumping by the length matters because a segment's content may itself contain FF D9,
        // which a plain search would take for the end of the image. The search then resumes at the
        // next marker or in the new scan's data.
        at += length;
    }
}

} // namespace kivo::detail
