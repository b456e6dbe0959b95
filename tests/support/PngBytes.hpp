// Builds PNG files byte by byte (stored, uncompressed deflate blocks), so tests
// can make any colour type, bit depth, chunk or header value, valid or not.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kivo::testing {

// PNG colour types.
enum class PngColor : std::uint8_t { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, Rgba = 6 };

struct PngChunk {
    std::string_view type; // four letters
    std::vector<std::uint8_t> data;
};

// The 13 data bytes of an IHDR chunk.
std::vector<std::uint8_t> IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                   PngColor color);

// A zlib stream that stores `raw` uncompressed.
std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> raw);

// Signature, the chunks in order (each with its length and CRC), nothing else.
std::vector<std::uint8_t> PngFile(std::span<const PngChunk> chunks);

// A complete PNG: IHDR, the `extra` chunks (PLTE, tRNS ...), one IDAT holding
// `scanlines` (each row starts with its filter byte), IEND.
std::vector<std::uint8_t> SimplePng(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                    PngColor color, std::span<const std::uint8_t> scanlines,
                                    std::span<const PngChunk> extra = {});

} // namespace kivo::testing
