// From the samples of an unfiltered PNG scanline to Bitmap pixels, as stored:
// no gamma, sRGB or ICC conversion. Grey and palette become blue, green, red;
// samples below 8 bits are scaled to 0..255 (v * 255 / (2^depth - 1), exact);
// 16-bit samples are rounded to nearest, (v * 255 + 32895) >> 16, which equals
// round(v / 257); tRNS gives alpha 0 to the matching colour (its value masked to
// the file's bit depth, then compared with all the sample's bits) and palette entries their alpha.
// An index beyond the palette is opaque black. Alpha stays straight (not premultiplied).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drawing/PngChunks.hpp"

namespace kivo::detail {

// Copies `count` pixels of `bpp` (3 or 4) bytes from `src` to `dst` with the
// first and third byte exchanged: RGB(A) to BGR(A) and back. `dst` may be
// `src` or overlap it from below (dst < src), as in a row moved down within
// one buffer: every block is read before it is written.
void SwapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count,
                 std::size_t bpp) noexcept;

class PngPixelRule {
public:
    explicit PngPixelRule(const PngLayout& layout);

    // True when the bitmap needs alpha: an alpha channel or a tRNS chunk.
    bool Alpha() const noexcept { return alpha_; }
    // Bytes per bitmap pixel: 4 with alpha, else 3.
    std::size_t OutBytes() const noexcept { return alpha_ ? 4 : 3; }

    // Writes `count` pixels of the scanline `src` to `dst`, `dst + step`, ...
    // (step in bytes). Reads exactly the scanline's bytes. No allocation.
    void Expand(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst,
                std::size_t step) const noexcept;

private:
    PngHeader header_;
    bool alpha_ = false;
    bool hasTrns_ = false;
    std::array<std::uint16_t, 3> trns_{};                      // grey in [0], or red, green, blue
    std::array<std::uint8_t, std::size_t{4} * 256> palette_{}; // blue, green, red, alpha per index
};

} // namespace kivo::detail
