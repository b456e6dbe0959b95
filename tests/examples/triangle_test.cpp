// The smallest example draws its triangle, right way up, into the PNG it names.
#include <gtest/gtest.h>

#include <cstdint>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"
#include "kivo/Drawing.hpp"

namespace kivo::testing {
namespace {

struct Bgra {
    int b, g, r, a;
};

Bgra PixelAt(Bitmap& bm, int x, int y) {
    const BitmapData d =
        bm.LockBits({x, y, 1, 1}, ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb);
    const auto* p = static_cast<const std::uint8_t*>(d.Scan0);
    const Bgra px{p[0], p[1], p[2], p[3]};
    bm.UnlockBits(d);
    return px;
}

TEST(TriangleExample, DrawsTheTriangleApexUp) {
    KIVO_REQUIRE_PROGRAM(kTriangle);
    ScratchDir dir;
    const std::string out = (dir / "triangle.png").string();
    const ChildExit run = RunChild({kTriangle, out}, dir.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "kivo_triangle: saved " + out + "\n");

    Bitmap bm = Bitmap::FromFile(out);
    ASSERT_EQ(bm.Width(), 256);
    ASSERT_EQ(bm.Height(), 256);
    // The clear colour outside; the red corner at the bottom left, the green one at
    // the bottom right and the blue apex at the top (the file's first row is the top).
    const Bgra corner = PixelAt(bm, 2, 2);
    EXPECT_NEAR(corner.r, 26, 2);
    EXPECT_NEAR(corner.b, 31, 2);
    const Bgra red = PixelAt(bm, 36, 226);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 100);
    const Bgra green = PixelAt(bm, 220, 226);
    EXPECT_GT(green.g, 200);
    EXPECT_LT(green.r, 100);
    const Bgra blue = PixelAt(bm, 128, 40);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 100);
    EXPECT_EQ(blue.a, 255);
}

} // namespace
} // namespace kivo::testing
