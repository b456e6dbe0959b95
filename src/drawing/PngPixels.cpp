/*
 * Turns the samples of unfiltered PNG scanlines into 8-bit blue, green, red and, where needed,
 * alpha bytes. A PngPixelRule is built once from the layout, which settles whether alpha is
 * written, which colour is transparent and what each palette index looks like; Expand then only
 * reads that state, row after row. Its branches fetch samples by depth, bring them to 8 bits and
 * store them through Put, while tightly packed 8-bit RGB and RGBA rows go to the swap loops that
 * SwapRedBlue also uses. Those loops have a portable and an SSSE3 form, and the vector form leaves
 * the last pixels to the scalar one.
 */
#include "drawing/PngPixels.hpp"

#include <cstring>

#include "common/CpuDispatch.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
// The SSSE3 functions carry their own target attribute, so the rest of the code still builds for
// the baseline processor. This macro only says that they exist; whether they run is decided at run
// time.
#define KIVO_HAVE_SSSE3_PATH 1
#endif

namespace kivo::detail {
namespace {

constexpr std::uint8_t To8(std::uint32_t v16) noexcept {
    // Adding 32895 before the shift rounds to nearest: 128 gives 65535 >> 16 = 0, 129 gives 65790
    // >> 16 = 1, and 65535 gives 255. The largest sum, 16744320, fits easily in 32 bits.
    return static_cast<std::uint8_t>((v16 * 255 + 32895) >> 16);
}

std::uint32_t Sample16(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

// Sample k of a row of `depth`-bit samples (depth 1, 2 or 4), packed from the high bit.
std::uint32_t SmallSample(const std::uint8_t* row, std::size_t k, std::uint32_t depth) noexcept {
    // For depth 2 and k = 5, bit is 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
    // Depths 1, 2 and 4 divide 8, so a sample never straddles two bytes.
    const std::size_t bit = k * depth;
    return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
}

void Put(std::uint8_t* d, std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a,
         bool alpha) noexcept {
    d[0] = static_cast<std::uint8_t>(b);
    d[1] = static_cast<std::uint8_t>(g);
    d[2] = static_cast<std::uint8_t>(r);
    // With 3-byte pixels d[3] is already the next pixel's blue, or lies past the end of the row,
    // so it must stay untouched.
    if (alpha) {
        d[3] = static_cast<std::uint8_t>(a);
    }
}

// The two layouts that need no expansion, one pixel after the other.
void RgbaToBgraFrom(const std::uint8_t* src, std::size_t first, std::uint32_t count,
                    std::uint8_t* dst) noexcept {
    for (std::size_t i = first; i < count; ++i) {
        std::uint32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        // Loaded as little-endian, v has red in its lowest byte and blue in its third. Green and
        // alpha stay under the mask while the other two trade places: 0x44332211 becomes
        // 0x44112233.
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

void RgbaToBgraPortable(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst) noexcept {
    RgbaToBgraFrom(src, 0, count, dst);
}

void RgbToBgrFrom(const std::uint8_t* src, std::size_t first, std::uint32_t count,
                  std::uint8_t* dst) noexcept {
    for (std::size_t i = first; i < count; ++i) {
        // All three read before any is written: dst may lie just below src.
        const std::uint8_t r = src[3 * i];
        const std::uint8_t g = src[3 * i + 1];
        const std::uint8_t b = src[3 * i + 2];
        dst[3 * i] = b;
        dst[3 * i + 1] = g;
        dst[3 * i + 2] = r;
    }
}

void RgbToBgrPortable(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst) noexcept {
    RgbToBgrFrom(src, 0, count, dst);
}

#ifdef KIVO_HAVE_SSSE3_PATH
// Five pixels per step: each 16-byte load and store stays inside the row; the
// sixteenth byte stored is rewritten by the next step or the scalar tail.
__attribute__((target("ssse3"))) void RgbToBgrSsse3(const std::uint8_t* src, std::uint32_t count,
                                                    std::uint8_t* dst) noexcept {
    // Index 15 maps to itself: when dst equals src, that byte is the sixth pixel's red, and the
    // next step or the tail still has to read it unchanged.
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    const std::size_t bytes = std::size_t{count} * 3;
    std::size_t i = 0;
    // Sixteen bytes hold five whole pixels and one byte more, hence the step of 15. Six pixels (18
    // bytes) take one step and leave pixel 15 / 3 = 5 to the tail; five pixels (15 bytes) take
    // none, since a 16-byte load would pass the end of the row.
    for (; i + 16 <= bytes; i += 15) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(x, swap));
    }
    RgbToBgrFrom(src, i / 3, count, dst);
}

__attribute__((target("ssse3"))) void RgbaToBgraSsse3(const std::uint8_t* src, std::uint32_t count,
                                                      std::uint8_t* dst) noexcept {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    std::size_t i = 0;
    // Four pixels fill a block exactly, so no byte spills over. With count 7, one step runs and
    // the tail does pixels 4 to 6.
    for (; i + 4 <= count; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_shuffle_epi8(x, swap));
    }
    RgbaToBgraFrom(src, i, count, dst);
}
#endif

using SwapFn = void (*)(const std::uint8_t*, std::uint32_t, std::uint8_t*) noexcept;

// The SSSE3 forms where the processor has them, else the portable ones (each
// chosen once).
void RgbToBgr(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst) noexcept {
    // A local static is initialised on the first call, and the language makes concurrent first
    // callers wait for it.
    static const SwapFn chosen = PickKernel<SwapFn>({
#ifdef KIVO_HAVE_SSSE3_PATH
        {CpuFeature::Ssse3, RgbToBgrSsse3},
#endif
        {CpuFeature::Baseline, RgbToBgrPortable}});
    chosen(src, count, dst);
}

void RgbaToBgra(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst) noexcept {
    static const SwapFn chosen = PickKernel<SwapFn>({
#ifdef KIVO_HAVE_SSSE3_PATH
        {CpuFeature::Ssse3, RgbaToBgraSsse3},
#endif
        {CpuFeature::Baseline, RgbaToBgraPortable}});
    chosen(src, count, dst);
}

} // namespace

void SwapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count,
                 std::size_t bpp) noexcept {
    // Any bpp other than 4 is handled as 3.
    if (bpp == 4) {
        RgbaToBgra(src, count, dst);
    } else {
        RgbToBgr(src, count, dst);
    }
}

PngPixelRule::PngPixelRule(const PngLayout& layout) : header_(layout.header) {
    const PngColour colour = header_.colour;
    hasTrns_ = layout.hasTrns;
    alpha_ = hasTrns_ || colour == PngColour::GrayAlpha || colour == PngColour::Rgba;
    if (hasTrns_ && colour != PngColour::Palette) {
        // Only the bits of the image's depth count: the bits above it are
        // ignored, as other decoders do, so that the colour can still match.
        const std::uint32_t mask = (1u << header_.depth) - 1;
        // At depth 8 the mask is 255, so the stored bytes 01 05 become 5, a value an 8-bit sample
        // can equal; at depth 16 the mask keeps every bit.
        for (std::size_t c = 0; c * 2 < layout.trns.size(); ++c) {
            trns_[c] = static_cast<std::uint16_t>(Sample16(layout.trns.data() + 2 * c) & mask);
        }
    }
    if (colour == PngColour::Palette) {
        // All 256 slots start opaque, their colours being zero from the member's initialiser.
        // Expand can therefore look up an index beyond the palette without a check and get opaque
        // black.
        for (std::size_t i = 0; i < 256; ++i) {
            palette_[4 * i + 3] = 255;
        }
        const std::size_t entries = layout.palette.size() / 3;
        for (std::size_t i = 0; i < entries; ++i) {
            palette_[4 * i] = layout.palette[3 * i + 2];
            palette_[4 * i + 1] = layout.palette[3 * i + 1];
            palette_[4 * i + 2] = layout.palette[3 * i];
        }
        // tRNS may cover fewer entries than the palette, and the rest keep alpha 255; values
        // beyond the palette are ignored.
        for (std::size_t i = 0; i < layout.trns.size() && i < entries; ++i) {
            palette_[4 * i + 3] = layout.trns[i];
        }
    }
}

// Pixel i goes to dst + i * step, so step must be at least OutBytes() or neighbours overwrite each
// other. A larger step leaves the bytes in between alone.
void PngPixelRule::Expand(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst,
                          std::size_t step) const noexcept {
    const std::uint32_t depth = header_.depth;
    const bool a = alpha_;
    switch (header_.colour) {
    case PngColour::Gray:
        for (std::size_t i = 0; i < count; ++i, dst += step) {
            std::uint32_t v;
            std::uint32_t out;
            if (depth == 16) {
                v = Sample16(src + 2 * i);
                out = To8(v);
            } else if (depth == 8) {
                v = out = src[i];
            } else {
                v = SmallSample(src, i, depth);
                // At depth 2 a sample of 2 gives 510 / 3 = 170. The division is exact because 1, 3
                // and 15 all divide 255.
                out = v * 255 / ((1u << depth) - 1);
            }
            // The raw sample is compared, not the scaled one: the 16-bit values 4660 and 4661 both
            // become 18, but only the one equal to trns_[0] may turn transparent.
            Put(dst, out, out, out, hasTrns_ && v == trns_[0] ? 0 : 255, a);
        }
        return;
    case PngColour::GrayAlpha:
        for (std::size_t i = 0; i < count; ++i, dst += step) {
            if (depth == 16) {
                const std::uint32_t g = To8(Sample16(src + 4 * i));
                // Alpha is written unconditionally, since the constructor sets alpha_ for this
                // colour type whether or not there is a tRNS chunk.
                Put(dst, g, g, g, To8(Sample16(src + 4 * i + 2)), true);
            } else {
                Put(dst, src[2 * i], src[2 * i], src[2 * i], src[2 * i + 1], true);
            }
        }
        return;
    case PngColour::Rgb:
        // The swap loop writes packed 3-byte pixels, so it cannot serve a tRNS image, which needs
        // a fourth byte, or a wider step.
        if (depth == 8 && !hasTrns_ && step == 3) {
            RgbToBgr(src, count, dst);
            return;
        }
        for (std::size_t i = 0; i < count; ++i, dst += step) {
            if (depth == 16) {
                const std::uint8_t* p = src + 6 * i;
                const std::uint32_t r = Sample16(p);
                const std::uint32_t g = Sample16(p + 2);
                const std::uint32_t b = Sample16(p + 4);
                // All three channels must match at full depth, before To8 merges neighbouring
                // values.
                const bool clear = hasTrns_ && r == trns_[0] && g == trns_[1] && b == trns_[2];
                Put(dst, To8(b), To8(g), To8(r), clear ? 0 : 255, a);
            } else {
                const std::uint8_t* p = src + 3 * i;
                const bool clear =
                    hasTrns_ && p[0] == trns_[0] && p[1] == trns_[1] && p[2] == trns_[2];
                Put(dst, p[2], p[1], p[0], clear ? 0 : 255, a);
            }
        }
        return;
    case PngColour::Rgba:
        // Source and destination pixels are both four bytes here, so a packed row is a plain byte
        // exchange; a wider step takes the loop below.
        if (depth == 8 && step == 4) {
            RgbaToBgra(src, count, dst);
            return;
        }
        for (std::size_t i = 0; i < count; ++i, dst += step) {
            if (depth == 16) {
                const std::uint8_t* p = src + 8 * i;
                Put(dst, To8(Sample16(p + 4)), To8(Sample16(p + 2)), To8(Sample16(p)),
                    To8(Sample16(p + 6)), true);
            } else {
                const std::uint8_t* p = src + 4 * i;
                Put(dst, p[2], p[1], p[0], p[3], true);
            }
        }
        return;
    case PngColour::Palette:
        for (std::size_t i = 0; i < count; ++i, dst += step) {
            // The index is at most 255, which keeps the lookup inside the 256-entry table.
            const std::uint32_t index = depth == 8 ? src[i] : SmallSample(src, i, depth);
            const std::uint8_t* e = palette_.data() + std::size_t{4} * index;
            Put(dst, e[0], e[1], e[2], e[3], a);
        }
        return;
    }
}

} // namespace kivo::detail
