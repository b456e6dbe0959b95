// The marker layer of a JPEG file, read before anything is decoded: the frame
// header (size, components, sampling, coding), the Adobe marker that says how
// CMYK is stored, the EXIF orientation, and where the first scan's data
// begins. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kivo::detail {

// What Bitmap's readers say about input that is neither PNG nor JPEG.
inline constexpr const char* kNotAnImage = "not a PNG or JPEG file (no PNG or JPEG signature)";

// True when `bytes` start with a JPEG start-of-image marker followed by another marker.
bool HasJpegSignature(std::span<const std::uint8_t> bytes) noexcept;

struct JpegComponent {
    std::uint8_t h = 1; // horizontal and vertical sampling factors
    std::uint8_t v = 1;
};

struct JpegInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t components = 0; // 1 grey, 3 YCbCr (or RGB), 4 CMYK or YCCK
    JpegComponent component[4];
    bool progressive = false;
    bool arithmetic = false;
    bool adobe = false;       // an Adobe APP14 marker: CMYK samples are stored inverted
    int orientation = 1;      // EXIF orientation, 1 to 8 (1 when absent or invalid)
    bool multiScan = false;   // the first scan holds fewer components than the frame
    std::size_t scanData = 0; // offset of the first scan's entropy-coded data

    // Bytes of whole-image coefficient memory a decoder holds for a
    // progressive or multi-scan file (0 for a single-scan one).
    std::uint64_t CoefficientBytes() const noexcept;
    // 8x8 blocks of all components: each takes at least one bit of
    // Huffman-coded data.
    std::uint64_t Blocks() const noexcept;
};

// Reads the markers from the start of image up to the first scan. Empty on
// success; otherwise a sentence saying what is wrong (no JPEG signature, a
// marker segment reaching past the end, no frame header before the scan, a
// zero size, a frame header that is not valid).
std::string ReadJpegInfo(std::span<const std::uint8_t> bytes, JpegInfo& info);

// Follows the image data from the first scan's data at `scanData` (and every
// marker segment and scan after it) to the end-of-image marker. Empty when
// there is one; otherwise a sentence saying the file ends inside the image
// data or a segment reaches past the end. A file cut anywhere before its end
// is refused this way whatever the JPEG library would make of it. One pass
// over the bytes; nothing is allocated.
std::string JpegEndProblem(std::span<const std::uint8_t> bytes, std::size_t scanData);

} // namespace kivo::detail
