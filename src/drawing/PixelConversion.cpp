/*
 * Converts a rectangle of pixels between the bitmap formats, one row at a time. ConvertPixels
 * copies rows when the formats match and widens 24-bit rows with a kernel chosen once for the
 * processor. Other pairs go pixel by pixel through Read and Write, with a non-premultiplied Bgra
 * in between.
 */
#include "drawing/PixelConversion.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/CpuDispatch.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define KIVO_HAVE_SSSE3_PATH 1
#endif

namespace kivo::detail {
namespace {

// Channels hold 0 to 255 but are 32 bits wide, so the products in Premultiply and Unpremultiply
// cannot overflow.
struct Bgra {
    std::uint32_t b, g, r, a;
};

std::uint8_t Premultiply(std::uint32_t c, std::uint32_t a) noexcept {
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// `a` must not be zero; Read handles that case. The cap covers a stored colour larger than its
// alpha. Rounding loses a little: 200 at alpha 128 is stored as 100 and comes back as 25564 / 128
// = 199.
std::uint8_t Unpremultiply(std::uint32_t c, std::uint32_t a) noexcept {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
}

// One pixel of `format` as non-premultiplied blue, green, red, alpha.
Bgra Read(const std::uint8_t* p, PixelFormat format) noexcept {
    switch (format) {
    case PixelFormat::Format32bppArgb:
        return {p[0], p[1], p[2], p[3]};
    case PixelFormat::Format32bppPArgb:
        if (p[3] == 0) {
            return {0, 0, 0, 0};
        }
        return {Unpremultiply(p[0], p[3]), Unpremultiply(p[1], p[3]), Unpremultiply(p[2], p[3]),
                p[3]};
    case PixelFormat::Format24bppRgb:
    case PixelFormat::Format32bppRgb:
        break;
    }
    return {p[0], p[1], p[2], 255};
}

void Write(std::uint8_t* p, PixelFormat format, Bgra c) noexcept {
    switch (format) {
    // Returns before the common tail, since a fourth byte would land in the next pixel or past the
    // row.
    case PixelFormat::Format24bppRgb:
        p[0] = static_cast<std::uint8_t>(c.b);
        p[1] = static_cast<std::uint8_t>(c.g);
        p[2] = static_cast<std::uint8_t>(c.r);
        return;
    case PixelFormat::Format32bppRgb:
        c.a = 255;
        break;
    case PixelFormat::Format32bppPArgb:
        c = {Premultiply(c.b, c.a), Premultiply(c.g, c.a), Premultiply(c.r, c.a), c.a};
        break;
    case PixelFormat::Format32bppArgb:
        break;
    }
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
    p[3] = static_cast<std::uint8_t>(c.a);
}

// Going through memcpy allows addresses that are not aligned to 4 bytes.
std::uint32_t Load32(const std::uint8_t* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store32(std::uint8_t* p, std::uint32_t v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// Blue, green, red to blue, green, red, 255 for pixels [x, width): four
// pixels (12 bytes in, 16 out) per step on little-endian machines.
void ExpandRowScalar(const std::uint8_t* s, std::uint8_t* d, std::int32_t x,
                     std::int32_t width) noexcept {
    s += std::ptrdiff_t{x} * 3;
    d += std::ptrdiff_t{x} * 4;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint32_t opaque = 0xFF000000u;
        for (; x + 4 <= width; x += 4, s += 12, d += 16) {
            // In memory order w0 holds B0 G0 R0 B1, w1 holds G1 R1 B2 G2 and w2 holds R2 B3 G3 R3.
            // Shifts gather each pixel's three bytes at the bottom; a neighbour's byte left on top
            // vanishes under the 0xFF of `opaque`.
            const std::uint32_t w0 = Load32(s), w1 = Load32(s + 4), w2 = Load32(s + 8);
            Store32(d, w0 | opaque);
            Store32(d + 4, (w0 >> 24) | (w1 << 8) | opaque);
            Store32(d + 8, (w1 >> 16) | (w2 << 16) | opaque);
            Store32(d + 12, (w2 >> 8) | opaque);
        }
    }
    for (; x < width; ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    }
}

#ifdef KIVO_HAVE_SSSE3_PATH
// Sixteen pixels per step: three 16-byte loads hold exactly 16 source pixels,
// so no byte past the row's pixels is read; the rest goes to the scalar loop.
__attribute__((target("ssse3"))) void ExpandRowSsse3(const std::uint8_t* s, std::uint8_t* d,
                                                     std::int32_t width) noexcept {
    // An index of -1 makes the shuffle write zero, leaving the alpha byte free for `opaque`.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* in = s + std::ptrdiff_t{x} * 3;
        auto* out = reinterpret_cast<__m128i*>(d + std::ptrdiff_t{x} * 4);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
        // Pixels 4 to 7 are source bytes 12 to 23, the last 4 of `a` and the first 8 of `b`. The
        // next group joins the last 8 of `b` to the first 4 of `c`, and the final one is the last
        // 12 of `c`.
        _mm_storeu_si128(out + 1,
                         _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));
        _mm_storeu_si128(out + 2,
                         _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), opaque));
        _mm_storeu_si128(out + 3,
                         _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), opaque));
    }
    // A width of 37 leaves x at 32 and five pixels for this call; a width below 16 is done here
    // entirely.
    ExpandRowScalar(s, d, x, width);
}
#endif

using ExpandRowFn = void (*)(const std::uint8_t*, std::uint8_t*, std::int32_t) noexcept;

void ExpandRowPortable(const std::uint8_t* s, std::uint8_t* d, std::int32_t width) noexcept {
    ExpandRowScalar(s, d, 0, width);
}

// The fastest row expansion this processor runs.
ExpandRowFn ChooseExpandRow() noexcept {
    // ExpandRowSsse3 may only run on a processor with SSSE3, so it is listed under that feature,
    // while the portable version is there in every build.
    return PickKernel<ExpandRowFn>({
#ifdef KIVO_HAVE_SSSE3_PATH
        {CpuFeature::Ssse3, ExpandRowSsse3},
#endif
        {CpuFeature::Baseline, ExpandRowPortable}});
}

} // namespace

void ConvertPixels(const std::uint8_t* src, std::ptrdiff_t srcStride, PixelFormat from,
                   std::uint8_t* dst, std::ptrdiff_t dstStride, PixelFormat to, std::int32_t width,
                   std::int32_t height) noexcept {
    const std::int32_t inBytes = BytesPerPixel(from);
    const std::int32_t outBytes = BytesPerPixel(to);
    const bool expand = from == PixelFormat::Format24bppRgb && outBytes == 4;
    // Chosen on the first call and kept for later ones.
    static const ExpandRowFn expandRow = ChooseExpandRow();
    for (std::int32_t y = 0; y < height; ++y, src += srcStride, dst += dstStride) {
        if (from == to) {
            // Copies only the pixels, so row padding in `dst` stays untouched and premultiplied
            // values avoid a lossy round trip. The two rows must not overlap.
            std::memcpy(dst, src, static_cast<std::size_t>(width) * inBytes);
        } else if (expand) {
            // Opaque colours are the same premultiplied or not.
            expandRow(src, dst, width);
        } else {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::ptrdiff_t at = x;
                Write(dst + at * outBytes, to, Read(src + at * inBytes, from));
            }
        }
    }
}

} // namespace kivo::detail
