/*
 * Walks the chunks of a PNG from the signature to IEND and describes the first one that does not
 * fit in the input. Only lengths and types are read; chunk data and CRCs are not examined. Each
 * turn first makes sure that a chunk's fixed 12 bytes are there, then checks the declared length,
 * and only then moves on.
 */
#include "drawing/PngStructure.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kivo::detail {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type and CRC around each chunk's data.
constexpr std::size_t kChunkOverhead = 12;
// The format caps a chunk's length at 2^31 - 1.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    // The bytes 00 00 00 0D give 13.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::string ChunkName(const std::uint8_t* type) {
    // Bytes that are not ASCII letters stay '?', so the name is always printable in a message.
    std::string name(4, '?');
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name[i] = static_cast<char>(c);
        }
    }
    return name;
}

} // namespace

std::string PngStructureProblem(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
        return {};
    }
    std::size_t pos = kSignature.size();
    while (true) {
        // pos never passes the end, because a chunk is skipped only after it was found to fit, so
        // this subtraction cannot wrap.
        const std::size_t remaining = bytes.size() - pos;
        if (remaining < kChunkOverhead) {
            return remaining == 0 ? "truncated PNG data: it ends before the IEND chunk"
                                  : "truncated PNG data: an incomplete chunk header at byte " +
                                        std::to_string(pos);
        }
        const std::uint32_t length = BigEndian32(bytes.data() + pos);
        const std::string name = ChunkName(bytes.data() + pos + 4);
        if (length > kMaxChunkLength) {
            return "corrupt PNG data: the " + name + " chunk at byte " + std::to_string(pos) +
                   " declares an invalid length of " + std::to_string(length) + " bytes";
        }
        // remaining is at least 12 here, so the subtraction is sound; adding to length instead
        // could overflow a 32-bit size_t.
        if (length > remaining - kChunkOverhead) {
            return "truncated PNG data: the " + name + " chunk at byte " + std::to_string(pos) +
                   " declares " + std::to_string(length) + " bytes, but only " +
                   std::to_string(remaining - kChunkOverhead) + " follow";
        }
        // IEND counts only once its own length and CRC fit as well. Bytes after it are not looked
        // at.
        if (std::memcmp(bytes.data() + pos + 4, "IEND", 4) == 0) {
            return {};
        }
        // An IHDR chunk of 13 bytes at position 8 moves pos to 8 + 12 + 13 = 33. The step is at
        // least 12, so the loop ends.
        pos += kChunkOverhead + length;
    }
}

} // namespace kivo::detail
