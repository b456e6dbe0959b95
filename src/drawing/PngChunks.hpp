// The chunk layer of a PNG file: every chunk checked to lie inside the input,
// the critical ones checked (CRC, lengths, header fields), and the pieces the
// decoder needs picked out. Nothing is allocated beyond the list of IDAT pieces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kivo::detail {

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The PNG colour types.
enum class PngColour : std::uint8_t { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, Rgba = 6 };

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;
    PngColour colour = PngColour::Gray;
    bool interlaced = false;

    // Samples per pixel and bits per pixel of the stored image.
    std::uint32_t Channels() const noexcept;
    std::uint32_t BitsPerPixel() const noexcept { return Channels() * depth; }
};

struct PngLayout {
    PngHeader header;
    std::span<const std::uint8_t> palette; // PLTE data (3 bytes per entry), or empty
    std::span<const std::uint8_t> trns;    // tRNS data that applies to the colour type, or empty
    bool hasTrns = false;
    std::vector<std::span<const std::uint8_t>> idat; // the compressed image data, in order
    std::uint64_t idatBytes = 0;
};

// True when `bytes` start with the PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> bytes) noexcept;

// Empty when the chunk starting at byte `pos` of PNG data `size` bytes long
// fits inside it (`chunk` points to at least its 12 bytes of length, type and
// CRC room); otherwise the sentence naming it. `size` is at least pos + 12.
std::string ChunkFitProblem(const std::uint8_t* chunk, std::uint64_t pos, std::uint64_t size);

// Reads the chunks of whole PNG bytes (signature first) into `layout`. Empty
// on success; otherwise a sentence saying what is wrong: not a PNG file, a
// chunk reaching past the end, no IEND, a CRC or length error in a critical
// chunk or tRNS, an invalid header, a missing palette or image data, an
// unknown critical chunk.
std::string ReadPngLayout(std::span<const std::uint8_t> bytes, PngLayout& layout);

} // namespace kivo::detail
