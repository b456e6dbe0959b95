// Makes the demo's texture: a shaded checkerboard with grid lines and a dot in each
// square, 256x256, tiling seamlessly. Integer arithmetic only, so every run writes the
// same pixels.
//
//   kivo_texture_gen PATH.png     (the committed one is examples/demo/texture.png)
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "kivo/Drawing.hpp"

namespace {

constexpr int kSize = 256;
constexpr int kCell = 64; // 4x4 squares, an even count so the pattern repeats

using Rgb = std::array<int, 3>;

Rgb Texel(int x, int y) {
    constexpr Rgb kWarm = {236, 142, 52};
    constexpr Rgb kCool = {44, 152, 172};
    constexpr Rgb kLine = {28, 30, 38};
    const int cx = x % kCell, cy = y % kCell;
    if (cx < 3 || cy < 3) {
        return kLine;
    }
    const bool warm = ((x / kCell + y / kCell) & 1) == 0;
    const int dx = 2 * cx - kCell - 3, dy = 2 * cy - kCell - 3; // twice the offset from the middle
    if (dx * dx + dy * dy < 20 * 20) {
        return warm ? Rgb{250, 240, 214} : Rgb{18, 42, 70};
    }
    // Brighter towards each square's lower right: shows which way the texture runs.
    const int shade = 190 + (cx + cy) * 65 / (2 * kCell);
    const Rgb& base = warm ? kWarm : kCool;
    return {base[0] * shade / 255, base[1] * shade / 255, base[2] * shade / 255};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivo_texture_gen OUTPUT.png\n");
        return 2;
    }
    try {
        kivo::Bitmap bitmap(kSize, kSize, kivo::PixelFormat::Format32bppArgb);
        const kivo::BitmapData data =
            bitmap.LockBits(kivo::Rectangle{0, 0, kSize, kSize}, kivo::ImageLockMode::WriteOnly,
                            kivo::PixelFormat::Format32bppArgb);
        for (int y = 0; y < kSize; ++y) {
            auto* row = static_cast<std::uint8_t*>(data.Scan0) + std::ptrdiff_t{y} * data.Stride;
            for (int x = 0; x < kSize; ++x) {
                const Rgb c = Texel(x, y);
                std::uint8_t* p = row + std::ptrdiff_t{x} * 4; // blue, green, red, alpha
                p[0] = static_cast<std::uint8_t>(c[2]);
                p[1] = static_cast<std::uint8_t>(c[1]);
                p[2] = static_cast<std::uint8_t>(c[0]);
                p[3] = 255;
            }
        }
        bitmap.UnlockBits(data);
        bitmap.Save(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivo_texture_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
