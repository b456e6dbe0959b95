/*
 * Walks the chunks of a PNG held in memory and records where the header, palette, transparency and
 * compressed image data lie, without inflating anything. ReadPngLayout drives the walk: for each
 * chunk it first has ChunkFitProblem prove that the declared length stays inside the input, then
 * checks the CRC where the chunk matters, then acts on the type. That order matters, since the CRC
 * and the header fields are read through raw pointers with no bounds checks of their own. Problems
 * come back as sentences, and an empty string means success. The resulting spans point into the
 * caller's bytes, which must outlive the layout.
 */
#include "drawing/PngChunks.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kivo::detail {
namespace {

// Length, type and CRC around each chunk's data.
constexpr std::size_t kChunkOverhead = 12;
// The format caps a chunk's length (and the image's sides) at 2^31 - 1.
constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;

std::uint32_t BigEndian32(const std::uint8_t* p) noexcept {
    // Each byte is widened to unsigned before its shift, as a plain promotion to int would push a
    // high first byte into the sign bit. The bytes 00 00 01 2C give 256 + 44 = 300.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool Is(const std::uint8_t* type, const char* name) noexcept {
    return std::memcmp(type, name, 4) == 0;
}

// Bytes that are not ASCII letters become '?', so a damaged type cannot put control characters
// into an error message.
std::string ChunkName(const std::uint8_t* type) {
    std::string name(4, '?');
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name[i] = static_cast<char>(c);
        }
    }
    return name;
}

// The CRC covers the type and the data.
bool CrcMatches(const std::uint8_t* chunk, std::uint32_t length) noexcept {
    // The inner call yields zlib's starting value. The caller must already know that the chunk
    // fits, because this reads length + 4 bytes from the type onwards and then the four stored CRC
    // bytes.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk + 4, length + 4);
    return crc == BigEndian32(chunk + 8 + length);
}

// A colour value outside the enumerators, such as 1 cast from a file byte, matches no case and
// ends at the final false.
bool ValidDepth(PngColour colour, std::uint8_t depth) noexcept {
    switch (colour) {
    case PngColour::Gray:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PngColour::Palette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PngColour::Rgb:
    case PngColour::GrayAlpha:
    case PngColour::Rgba:
        return depth == 8 || depth == 16;
    }
    return false;
}

std::string ReadHeader(const std::uint8_t* data, std::uint32_t length, PngHeader& h) {
    if (length != 13) {
        return "corrupt PNG data: the IHDR chunk holds " + std::to_string(length) +
               " bytes instead of 13";
    }
    // The fields are stored before they are checked, so after a non-empty return the header may
    // hold rejected values.
    h.width = BigEndian32(data);
    h.height = BigEndian32(data + 4);
    h.depth = data[8];
    h.colour = static_cast<PngColour>(data[9]);
    // The raw number is kept for the range test and the message.
    const std::uint8_t colour = data[9];
    if (h.width == 0 || h.height == 0 || h.width > kMaxLength || h.height > kMaxLength) {
        return "corrupt PNG data: invalid image size " + std::to_string(h.width) + "x" +
               std::to_string(h.height);
    }
    if ((colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6) ||
        !ValidDepth(h.colour, h.depth)) {
        return "corrupt PNG data: invalid colour type " + std::to_string(colour) +
               " with bit depth " + std::to_string(h.depth);
    }
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return "corrupt PNG data: unknown compression, filter or interlace method";
    }
    h.interlaced = data[12] == 1;
    return {};
}

} // namespace

std::string ChunkFitProblem(const std::uint8_t* chunk, std::uint64_t pos, std::uint64_t size) {
    const std::uint32_t length = BigEndian32(chunk);
    const std::string where = " chunk at byte " + std::to_string(pos);
    if (length > kMaxLength) {
        return "corrupt PNG data: the " + ChunkName(chunk + 4) + where +
               " declares an invalid length of " + std::to_string(length) + " bytes";
    }
    // Cannot wrap, given that size is at least pos + 12. With size 100 and pos 33, 55 bytes
    // follow, so a declared length of 60 is reported as truncated.
    const std::uint64_t follow = size - pos - kChunkOverhead;
    if (length > follow) {
        return "truncated PNG data: the " + ChunkName(chunk + 4) + where + " declares " +
               std::to_string(length) + " bytes, but only " + std::to_string(follow) + " follow";
    }
    return {};
}

// Counts stored samples, so a palette pixel is one index, not three colours.
std::uint32_t PngHeader::Channels() const noexcept {
    switch (colour) {
    case PngColour::Rgb:
        return 3;
    case PngColour::GrayAlpha:
        return 2;
    case PngColour::Rgba:
        return 4;
    case PngColour::Gray:
    case PngColour::Palette:
        break;
    }
    return 1;
}

bool HasPngSignature(std::span<const std::uint8_t> bytes) noexcept {
    return bytes.size() >= sizeof kPngSignature &&
           std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

std::string ReadPngLayout(std::span<const std::uint8_t> bytes, PngLayout& layout) {
    if (!HasPngSignature(bytes)) {
        return bytes.empty() ? "no data" : "not a PNG file (no PNG signature)";
    }
    layout = {};
    bool haveHeader = false;
    bool idatEnded = false; // a chunk other than IDAT came after the first IDAT
    std::size_t pos = sizeof kPngSignature;
    while (true) {
        // The fit check below keeps pos from passing the end, so this subtraction cannot wrap.
        const std::size_t remaining = bytes.size() - pos;
        if (remaining < kChunkOverhead) {
            return remaining == 0 ? "truncated PNG data: it ends before the IEND chunk"
                                  : "truncated PNG data: an incomplete chunk header at byte " +
                                        std::to_string(pos);
        }
        const std::uint8_t* chunk = bytes.data() + pos;
        const std::uint32_t length = BigEndian32(chunk);
        const std::uint8_t* type = chunk + 4;
        const std::uint8_t* data = chunk + 8;
        const std::string where = " chunk at byte " + std::to_string(pos);
        if (std::string problem = ChunkFitProblem(chunk, pos, bytes.size()); !problem.empty()) {
            return problem;
        }
        // Advancing here lets the branches below simply continue; an IHDR at byte 8 with 13 data
        // bytes leads to byte 33. The position in error messages was captured beforehand.
        pos += kChunkOverhead + length;

        // Bit 0x20 is the lower-case bit of the first letter: clear in 'I' (0x49), hence critical,
        // and set in 't' (0x74), hence ancillary. Other ancillary chunks are skipped without a CRC
        // check.
        const bool critical = (type[0] & 0x20) == 0;
        const bool used = critical || Is(type, "tRNS");
        if (used && !CrcMatches(chunk, length)) {
            return "corrupt PNG data: CRC error in the " + ChunkName(type) + where;
        }
        if (!haveHeader) {
            if (!Is(type, "IHDR")) {
                return "corrupt PNG data: the first chunk is " + ChunkName(type) + ", not IHDR";
            }
            if (std::string problem = ReadHeader(data, length, layout.header); !problem.empty()) {
                return problem;
            }
            haveHeader = true;
            continue;
        }
        if (Is(type, "IDAT")) {
            if (idatEnded) {
                return "corrupt PNG data: the IDAT" + where +
                       " is apart from the other IDAT chunks";
            }
            // The palette has to come before the first IDAT.
            if (layout.header.colour == PngColour::Palette && layout.palette.empty()) {
                return "corrupt PNG data: an indexed-colour image without a PLTE chunk";
            }
            layout.idat.emplace_back(data, length);
            layout.idatBytes += length;
            continue;
        }
        if (!layout.idat.empty()) {
            idatEnded = true;
        }
        if (Is(type, "IEND")) {
            break;
        }
        if (Is(type, "IHDR")) {
            return "corrupt PNG data: a second IHDR" + where;
        }
        if (Is(type, "PLTE")) {
            if (length == 0 || length % 3 != 0 || length > 3 * 256) {
                return "corrupt PNG data: a PLTE chunk of " + std::to_string(length) + " bytes";
            }
            // Grey images cannot have a palette; a suggested one for colour images is unused.
            if (layout.header.colour == PngColour::Palette) {
                layout.palette = {data, length};
            }
        } else if (Is(type, "tRNS")) {
            const PngColour colour = layout.header.colour;
            // A tRNS chunk that does not fit its colour type is ignored, as PNG
            // decoders do with a damaged ancillary chunk.
            const bool fits = (colour == PngColour::Gray && length == 2) ||
                              (colour == PngColour::Rgb && length == 6) ||
                              (colour == PngColour::Palette && length >= 1 &&
                               length <= layout.palette.size() / 3);
            // The palette limit relies on PLTE having been read: 12 palette bytes allow 1 to 4
            // tRNS bytes, while a tRNS ahead of PLTE meets an empty palette and is ignored. One
            // after image data is ignored too.
            if (fits && layout.idat.empty()) {
                layout.trns = {data, length};
                layout.hasTrns = true;
            }
        } else if (critical) {
            return "unsupported PNG data: unknown critical chunk " + ChunkName(type);
        }
    }
    if (layout.idat.empty()) {
        return "corrupt PNG data: no IDAT chunk (no image data)";
    }
    return {};
}

} // namespace kivo::detail
