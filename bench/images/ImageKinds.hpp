// The kinds of image people decode and save, drawn here so that every run
// measures the same pixels: a photograph (smooth colour and sensor noise), a
// screenshot (flat panels, text-like glyph rows, icons), an illustration
// (antialiased shapes with gradients on a transparent background) and a
// chart (white, a grid, bars and a line).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"

namespace bench {

// One picture to draw: Draw compares name with fixed strings to choose the painter, uses width and
// height in pixels, and lets alpha choose between 24 and 32 bits per pixel.
struct ImageKind {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    bool alpha;
};

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The names must match the strings tested in Draw.
inline const std::vector<ImageKind>& ImageKinds() {
    static const std::vector<ImageKind> kinds = {
        {"photo", 3840, 2160, false},
        {"screenshot", 3840, 2160, false},
        {"illustration", 2048, 2048, true},
        {"chart", 1600, 1000, false},
    };
    return kinds;
}

namespace detail {

// Channels are int so that differences such as q - p in Illustration may go negative; Draw narrows
// them to bytes.
struct Rgba {
    int r, g, b, a;
};

// Mixes the bits of x with unsigned arithmetic, which wraps by definition, so equal inputs give
// equal pixels on each run. Hash(0) is 0, which fixes what the cell or bar with key 0 looks like.
inline std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

inline Rgba Photo(int x, int y, int w, int h) {
    const double u = static_cast<double>(x) / w;
    const double v = static_cast<double>(y) / h;
    const double sky = 0.5 + 0.5 * std::sin(u * 5.1 + std::sin(v * 3.7) * 1.3);
    const double hill = 0.5 + 0.5 * std::sin(u * 17.0 + v * 9.0) * std::cos(v * 6.0 - u * 2.0);
    // The remainder 0..12 becomes an offset of -6..6. All three channels get the same offset, so
    // the noise changes brightness and not hue.
    const int noise = static_cast<int>(Hash(static_cast<std::uint32_t>(y * w + x)) % 13) - 6;
    // sky and hill stay within 0..1, so with noise the channels run from 34 (red) to 236 (blue)
    // and the clamp in Draw never cuts them.
    return {static_cast<int>(40 + 170 * sky * (1 - v * 0.5)) + noise,
            static_cast<int>(60 + 150 * hill) + noise,
            static_cast<int>(90 + 140 * (1 - hill * v)) + noise, 255};
}

// Works in absolute pixels, so a larger image shows more windows, not bigger ones. The first
// region that matches returns, so the order of the tests decides what lies on top.
inline Rgba Screenshot(int x, int y) {
    if (y < 36) {
        return {45, 45, 52, 255}; // top bar
    }
    if (x < 280) { // side panel with list entries
        const bool entry = (y - 36) % 40 < 32 && x > 16 && x < 260;
        // Cells are 7 pixels wide with 5 drawn, on rows 11..21 of a 40-pixel entry. The hash
        // leaves about one cell in five blank.
        const bool glyph =
            entry && (Hash(static_cast<std::uint32_t>(((y - 36) / 40) * 977 + x / 7)) % 5 != 0) &&
            (y - 36) % 40 > 10 && (y - 36) % 40 < 22 && x % 7 < 5;
        return glyph ? Rgba{220, 220, 225, 255} : Rgba{60, 62, 70, 255};
    }
    const int cx = x - 280;
    const int cy = y - 36;
    // Numbers the windows three to a row: cx = 2500, cy = 800 gives 2 + 3 * 1 = 5. The number
    // feeds the hashes below, so each window gets its own text.
    const int window = (cx / 1200) + 3 * (cy / 700);
    const int wx = cx % 1200;
    const int wy = cy % 700;
    if (wx < 20 || wy < 20) {
        return {230, 232, 236, 255}; // desktop gaps
    }
    if (wy < 52) {
        return wx > 1120 && wx < 1150 ? Rgba{200, 60, 60, 255} : Rgba{210, 214, 222, 255};
    }
    // Text: rows of glyph-sized blocks, each glyph a pattern of pixels.
    const int line = (wy - 52) / 22;
    const int inLine = (wy - 52) % 22;
    const int column = (wx - 20) / 9;
    const bool wordBreak =
        Hash(static_cast<std::uint32_t>(window * 131 + line * 7919 + column)) % 6 == 0;
    if (inLine > 4 && inLine < 17 && !wordBreak && column < 100 + (line * 37) % 30) {
        const std::uint32_t glyph =
            Hash(static_cast<std::uint32_t>(window * 31 + line * 977 + column));
        const int gx = (wx - 20) % 9;
        const int gy = inLine - 5;
        // gx * 3 + gy is at most 18 + 11 = 29, so the shift stays inside the 32-bit hash.
        if (gx < 7 && ((glyph >> ((gx * 3 + gy) % 31)) & 1u) != 0) {
            return {30, 30, 35, 255};
        }
    }
    // Tested after the text, so set glyph pixels of long lines show on top of the icon.
    if (wx > 1000 && wx < 1160 && wy > 80 && wy < 240) { // an icon with a gradient
        return {wx - 1000 + 60, wy - 80 + 40, 180, 255};
    }
    return {255, 255, 255, 255};
}

inline Rgba Illustration(int x, int y, int w, int h) {
    Rgba out{0, 0, 0, 0};
    struct Disc {
        double cx, cy, r;
        Rgba a, b;
    };
    // Centre and radius are fractions of the image size. Later discs are laid over earlier ones,
    // so the order in the array matters.
    static const Disc discs[] = {
        {0.30, 0.35, 0.22, {250, 120, 40, 255}, {250, 200, 60, 255}},
        {0.65, 0.40, 0.25, {40, 120, 220, 230}, {120, 200, 250, 230}},
        {0.50, 0.70, 0.20, {90, 190, 90, 255}, {30, 110, 50, 255}},
        {0.80, 0.78, 0.12, {200, 50, 140, 200}, {250, 150, 200, 200}},
    };
    for (const Disc& d : discs) {
        const double dx = (static_cast<double>(x) / w - d.cx) * w;
        const double dy = (static_cast<double>(y) / h - d.cy) * h;
        const double dist = std::sqrt(dx * dx + dy * dy);
        // Coverage falls from 1 half a pixel inside the rim to 0 half a pixel outside. This needs
        // dist in pixels, hence the scaling of dx and dy.
        const double edge = std::clamp(d.r * w - dist + 0.5, 0.0, 1.0); // antialiased rim
        if (edge <= 0) {
            continue;
        }
        // Gradient position: 0 at the top of the disc, 0.5 at its centre, 1 at the bottom.
        const double t = std::clamp((dy / (d.r * h) + 1) / 2, 0.0, 1.0);
        const double a = edge * (d.a.a + (d.b.a - d.a.a) * t) / 255.0;
        auto mix = [&](int under, int p, int q) {
            return static_cast<int>(under * (1 - a) + (p + (q - p) * t) * a + 0.5);
        };
        out = {mix(out.r, d.a.r, d.b.r), mix(out.g, d.a.g, d.b.g), mix(out.b, d.a.b, d.b.b),
               static_cast<int>(out.a + (255 - out.a) * a + 0.5)};
    }
    return out;
}

inline Rgba Chart(int x, int y, int h) {
    const int left = 80;
    const int bottom = h - 60;
    if ((x == left || y == bottom) && x >= left && y <= bottom) {
        return {0, 0, 0, 255};
    }
    if (x > left && y < bottom) {
        const int bar = (x - left) / 60;
        const int inBar = (x - left) % 60;
        // Heights run from 120 to 819; bar 0 gets 120 because Hash(0) is 0.
        const int height = 120 + static_cast<int>(Hash(static_cast<std::uint32_t>(bar)) % 700);
        static const Rgba colours[] = {{66, 133, 244, 255},
                                       {219, 68, 55, 255},
                                       {244, 180, 0, 255},
                                       {15, 157, 88, 255},
                                       {171, 71, 188, 255}};
        // y grows downwards, so the curve swings between 100 and 500 pixels above the axis. It is
        // tested before the bars, and they before the grid, so each covers what follows.
        const double line = bottom - 300 - 200 * std::sin((x - left) / 90.0);
        if (std::abs(y - line) < 1.5) {
            return {20, 20, 20, 255};
        }
        if (inBar > 10 && inBar < 50 && y > bottom - height) {
            return colours[bar % 5];
        }
        if ((bottom - y) % 100 == 0) {
            return {220, 220, 220, 255};
        }
    }
    return {255, 255, 255, 255};
}

} // namespace detail

// The picture of `kind` as a bitmap (Format24bppRgb, or Format32bppArgb with alpha).
inline kivo::Bitmap Draw(const ImageKind& kind) {
    const kivo::PixelFormat format =
        kind.alpha ? kivo::PixelFormat::Format32bppArgb : kivo::PixelFormat::Format24bppRgb;
    kivo::Bitmap bm(kind.width, kind.height, format);
    const kivo::BitmapData d =
        bm.LockBits({0, 0, kind.width, kind.height}, kivo::ImageLockMode::WriteOnly, format);
    const int bpp = kivo::BytesPerPixel(format);
    for (int y = 0; y < kind.height; ++y) {
        // Steps by Stride, not width * bpp, since bitmap rows may be padded.
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + std::ptrdiff_t{y} * d.Stride;
        for (int x = 0; x < kind.width; ++x) {
            detail::Rgba p{};
            if (kind.name == "photo") {
                p = detail::Photo(x, y, kind.width, kind.height);
            } else if (kind.name == "screenshot") {
                p = detail::Screenshot(x, y);
            } else if (kind.name == "illustration") {
                p = detail::Illustration(x, y, kind.width, kind.height);
            } else {
                // Takes the chart and also any name not matched above.
                p = detail::Chart(x, y, kind.height);
            }
            auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
            // The bytes of a pixel are stored as blue, green, red and then alpha.
            row[x * bpp] = clamp(p.b);
            row[x * bpp + 1] = clamp(p.g);
            row[x * bpp + 2] = clamp(p.r);
            if (bpp == 4) {
                row[x * bpp + 3] = clamp(p.a);
            }
        }
    }
    bm.UnlockBits(d);
    return bm;
}

} // namespace bench
