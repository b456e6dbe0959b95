#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"

namespace kivo {
namespace {

using PF = PixelFormat;
using kivo::testing::Pixels;

std::uint8_t* Row(const BitmapData& d, std::int32_t y) {
    return static_cast<std::uint8_t*>(d.Scan0) + static_cast<std::ptrdiff_t>(y) * d.Stride;
}

Rectangle Whole(const Bitmap& bm) {
    return {0, 0, bm.Width(), bm.Height()};
}

// Fills every pixel byte of `bm` (in its own format) from f(x, y, channel).
template <class F>
void Fill(Bitmap& bm, F f) {
    const BitmapData d = bm.LockBits(Whole(bm), ImageLockMode::WriteOnly, bm.PixelFormat());
    const int bpp = BytesPerPixel(bm.PixelFormat());
    for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
            for (int c = 0; c < bpp; ++c) {
                Row(d, y)[x * bpp + c] = static_cast<std::uint8_t>(f(x, y, c));
            }
        }
    }
    bm.UnlockBits(d);
}

TEST(Bitmap, FormatCodes) {
    EXPECT_EQ(static_cast<std::int32_t>(PF::Format32bppArgb), 0x26200A);
    EXPECT_EQ(static_cast<std::int32_t>(PF::Format32bppPArgb), 0xE200B);
    EXPECT_EQ(static_cast<std::int32_t>(PF::Format32bppRgb), 0x22009);
    EXPECT_EQ(static_cast<std::int32_t>(PF::Format24bppRgb), 0x21808);
    EXPECT_EQ(static_cast<std::int32_t>(ImageLockMode::ReadOnly), 1);
    EXPECT_EQ(static_cast<std::int32_t>(ImageLockMode::WriteOnly), 2);
    EXPECT_EQ(static_cast<std::int32_t>(ImageLockMode::ReadWrite), 3);
}

TEST(Bitmap, SizeFormatAndStrideRoundedUpToFourBytes) {
    struct Case {
        std::int32_t width, height;
        PF format;
        std::int32_t stride;
    };
    for (const Case& c : {Case{1, 1, PF::Format24bppRgb, 4}, Case{3, 2, PF::Format24bppRgb, 12},
                          Case{5, 7, PF::Format24bppRgb, 16}, Case{4, 1, PF::Format24bppRgb, 12},
                          Case{3, 2, PF::Format32bppArgb, 12}, Case{1, 9, PF::Format32bppRgb, 4},
                          Case{7, 1, PF::Format32bppPArgb, 28}}) {
        Bitmap bm(c.width, c.height, c.format);
        EXPECT_EQ(bm.Width(), c.width);
        EXPECT_EQ(bm.Height(), c.height);
        EXPECT_EQ(bm.PixelFormat(), c.format);
        EXPECT_EQ(bm.Stride(), c.stride);
        const BitmapData d = bm.LockBits(Whole(bm), ImageLockMode::ReadOnly, c.format);
        EXPECT_EQ(d.Stride, c.stride);
        EXPECT_EQ(d.Width, c.width);
        EXPECT_EQ(d.Height, c.height);
        EXPECT_EQ(d.PixelFormat, c.format);
        // A new bitmap is all zero bytes, padding included.
        const auto* p = static_cast<const std::uint8_t*>(d.Scan0);
        EXPECT_EQ(std::vector<std::uint8_t>(p, p + c.stride * c.height),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.stride * c.height), 0));
        bm.UnlockBits(d);
    }
}

TEST(Bitmap, RefusesBadSizesAndFormats) {
    EXPECT_THROW(Bitmap(0, 1), std::invalid_argument);
    EXPECT_THROW(Bitmap(1, 0), std::invalid_argument);
    EXPECT_THROW(Bitmap(-5, 3), std::invalid_argument);
    EXPECT_THROW(Bitmap(1, 1, static_cast<PF>(0x30803)), std::invalid_argument);
    EXPECT_THROW(Bitmap(16385, 1), std::length_error);
    EXPECT_THROW(Bitmap(1, 16385), std::length_error);
    EXPECT_THROW(Bitmap(100, 100, PF::Format32bppArgb, BitmapLimits{100, 100, 39999}),
                 std::length_error);
    EXPECT_NO_THROW(Bitmap(100, 100, PF::Format32bppArgb, BitmapLimits{100, 100, 40000}));
    // Rows of more than 2^31 bytes never fit, whatever the limits say.
    EXPECT_THROW(
        Bitmap(INT32_MAX, 1, PF::Format32bppArgb, BitmapLimits{INT32_MAX, INT32_MAX, UINT64_MAX}),
        std::length_error);
}

TEST(Bitmap, OwnFormatLockPointsIntoTheBitmap) {
    Bitmap bm(5, 4, PF::Format24bppRgb);
    const BitmapData whole = bm.LockBits(Whole(bm), ImageLockMode::ReadWrite, bm.PixelFormat());
    bm.UnlockBits(whole);

    const BitmapData sub = bm.LockBits({2, 1, 3, 2}, ImageLockMode::WriteOnly, bm.PixelFormat());
    EXPECT_EQ(sub.Scan0, static_cast<std::uint8_t*>(whole.Scan0) + 1 * 16 + 2 * 3);
    EXPECT_EQ(sub.Stride, 16);
    EXPECT_EQ(sub.Width, 3);
    EXPECT_EQ(sub.Height, 2);
    std::memset(Row(sub, 1), 0xAB, 9);
    bm.UnlockBits(sub);

    const std::vector<std::uint8_t> px = Pixels(bm, PF::Format24bppRgb);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t want = (y == 2 && x >= 2) ? 0xAB : 0;
            EXPECT_EQ(px[(y * 5 + x) * 3], want) << x << "," << y;
        }
    }
}

TEST(Bitmap, SecondLockThrowsNamingTheState) {
    Bitmap bm(4, 4);
    const BitmapData d = bm.LockBits({1, 1, 2, 2}, ImageLockMode::ReadWrite, PF::Format32bppArgb);
    EXPECT_TRUE(bm.IsLocked());
    try {
        bm.LockBits(Whole(bm), ImageLockMode::ReadOnly, PF::Format32bppArgb);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Bitmap::LockBits()"), std::string::npos) << what;
        EXPECT_NE(what.find("locked already"), std::string::npos) << what;
        EXPECT_NE(what.find("ReadWrite"), std::string::npos) << what;
    }
    // The first lock is untouched by the refused one.
    EXPECT_TRUE(bm.IsLocked());
    bm.UnlockBits(d);
    EXPECT_FALSE(bm.IsLocked());
    EXPECT_THROW(bm.UnlockBits(d), std::logic_error);
    const BitmapData again = bm.LockBits(Whole(bm), ImageLockMode::ReadOnly, PF::Format32bppArgb);
    BitmapData foreign = again;
    foreign.Scan0 = Row(again, 1);
    EXPECT_THROW(bm.UnlockBits(foreign), std::invalid_argument);
    EXPECT_TRUE(bm.IsLocked());
    bm.UnlockBits(again);
}

TEST(Bitmap, RectangleOutsideTheImageThrowsAndLeavesItUnlocked) {
    Bitmap bm(10, 6);
    for (const Rectangle& r : {Rectangle{-1, 0, 2, 2}, Rectangle{0, -1, 2, 2},
                               Rectangle{0, 0, 0, 1}, Rectangle{0, 0, 1, 0}, Rectangle{0, 0, -1, 1},
                               Rectangle{9, 0, 2, 1}, Rectangle{0, 5, 1, 2}, Rectangle{10, 0, 1, 1},
                               Rectangle{0, 0, 11, 6}, Rectangle{INT32_MAX, 0, 1, 1},
                               Rectangle{1, 1, INT32_MAX, 1}, Rectangle{0, 1, 1, INT32_MAX}}) {
        EXPECT_THROW(bm.LockBits(r, ImageLockMode::ReadOnly, PF::Format32bppArgb),
                     std::out_of_range)
            << r.X << "," << r.Y << "," << r.Width << "," << r.Height;
        EXPECT_FALSE(bm.IsLocked());
    }
    EXPECT_THROW(bm.LockBits(Whole(bm), static_cast<ImageLockMode>(4), PF::Format32bppArgb),
                 std::invalid_argument);
    EXPECT_THROW(bm.LockBits(Whole(bm), ImageLockMode::ReadOnly, static_cast<PF>(0)),
                 std::invalid_argument);
    EXPECT_FALSE(bm.IsLocked());
}

// One pixel seen through a lock in another format, and written through one.
struct ConversionCase {
    PF own;
    std::vector<std::uint8_t> stored; // the pixel in the bitmap's own format
    PF lockAs;
    std::vector<std::uint8_t> seen; // the same pixel in the lock's format
};

TEST(Bitmap, ConvertingReadLockShowsConvertedPixelsAndStoresNothing) {
    const std::vector<ConversionCase> cases = {
        {PF::Format24bppRgb, {10, 20, 30}, PF::Format32bppArgb, {10, 20, 30, 255}},
        {PF::Format24bppRgb, {10, 20, 30}, PF::Format32bppPArgb, {10, 20, 30, 255}},
        {PF::Format24bppRgb, {10, 20, 30}, PF::Format32bppRgb, {10, 20, 30, 255}},
        {PF::Format32bppArgb, {10, 20, 30, 40}, PF::Format24bppRgb, {10, 20, 30}},
        {PF::Format32bppArgb, {10, 20, 30, 40}, PF::Format32bppRgb, {10, 20, 30, 255}},
        {PF::Format32bppArgb, {255, 128, 0, 128}, PF::Format32bppPArgb, {128, 64, 0, 128}},
        {PF::Format32bppPArgb, {128, 64, 0, 128}, PF::Format32bppArgb, {255, 128, 0, 128}},
        {PF::Format32bppPArgb, {7, 7, 7, 0}, PF::Format32bppArgb, {0, 0, 0, 0}},
        {PF::Format32bppPArgb, {200, 10, 0, 100}, PF::Format32bppArgb, {255, 26, 0, 100}},
        {PF::Format32bppPArgb, {50, 100, 150, 200}, PF::Format24bppRgb, {64, 128, 191}},
        {PF::Format32bppRgb, {1, 2, 3, 99}, PF::Format32bppArgb, {1, 2, 3, 255}},
        {PF::Format32bppRgb, {1, 2, 3, 99}, PF::Format24bppRgb, {1, 2, 3}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << static_cast<int>(c.own) << " as "
                                          << static_cast<int>(c.lockAs));
        Bitmap bm(3, 2, c.own);
        Fill(bm, [&](int x, int y, int ch) { return x == 1 && y == 1 ? c.stored[ch] : 0; });
        const std::vector<std::uint8_t> before = Pixels(bm, c.own);

        const BitmapData d = bm.LockBits({1, 1, 2, 1}, ImageLockMode::ReadOnly, c.lockAs);
        EXPECT_EQ(d.PixelFormat, c.lockAs);
        EXPECT_EQ(d.Stride, (2 * BytesPerPixel(c.lockAs) + 3) / 4 * 4);
        EXPECT_EQ(std::vector<std::uint8_t>(Row(d, 0), Row(d, 0) + c.seen.size()), c.seen);
        std::memset(d.Scan0, 0x55, static_cast<std::size_t>(d.Stride));
        bm.UnlockBits(d);
        EXPECT_EQ(Pixels(bm, c.own), before);
    }
}

TEST(Bitmap, ConvertingWriteLockStoresConvertedPixels) {
    // Here `seen` is what the caller writes and `stored` what the bitmap holds after.
    const std::vector<ConversionCase> cases = {
        {PF::Format24bppRgb, {10, 20, 30}, PF::Format32bppArgb, {10, 20, 30, 0}},
        {PF::Format32bppArgb, {10, 20, 30, 255}, PF::Format24bppRgb, {10, 20, 30}},
        {PF::Format32bppArgb, {10, 20, 30, 255}, PF::Format32bppRgb, {10, 20, 30, 7}},
        {PF::Format32bppRgb, {10, 20, 30, 255}, PF::Format32bppArgb, {10, 20, 30, 7}},
        {PF::Format32bppPArgb, {128, 64, 0, 128}, PF::Format32bppArgb, {255, 128, 0, 128}},
        {PF::Format32bppArgb, {255, 128, 0, 128}, PF::Format32bppPArgb, {128, 64, 0, 128}},
        {PF::Format32bppArgb, {0, 0, 0, 0}, PF::Format32bppPArgb, {9, 9, 9, 0}},
        {PF::Format32bppPArgb, {10, 20, 30, 255}, PF::Format24bppRgb, {10, 20, 30}},
    };
    for (const ConversionCase& c : cases) {
        for (ImageLockMode mode : {ImageLockMode::ReadWrite, ImageLockMode::WriteOnly}) {
            SCOPED_TRACE(::testing::Message()
                         << std::hex << static_cast<int>(c.own) << " as "
                         << static_cast<int>(c.lockAs) << " mode " << static_cast<int>(mode));
            Bitmap bm(3, 2, c.own);
            const BitmapData d = bm.LockBits({1, 1, 1, 1}, mode, c.lockAs);
            std::memcpy(d.Scan0, c.seen.data(), c.seen.size());
            bm.UnlockBits(d);
            std::vector<std::uint8_t> want(3 * 2 * c.stored.size(), 0);
            std::copy(c.stored.begin(), c.stored.end(), want.begin() + 4 * c.stored.size());
            EXPECT_EQ(Pixels(bm, c.own), want);
        }
    }
}

TEST(Bitmap, ConvertingWriteLockStoresOnlyItsRectangle) {
    Bitmap bm(6, 5, PF::Format24bppRgb);
    Fill(bm, [](int x, int y, int ch) { return 1 + x + 10 * y + ch; });
    const std::vector<std::uint8_t> before = Pixels(bm, PF::Format24bppRgb);

    const BitmapData d = bm.LockBits({1, 2, 4, 2}, ImageLockMode::WriteOnly, PF::Format32bppArgb);
    EXPECT_EQ(d.Stride, 16);
    for (int y = 0; y < 2; ++y) {
        std::memset(Row(d, y), 0xEE, 16);
    }
    bm.UnlockBits(d);

    const std::vector<std::uint8_t> after = Pixels(bm, PF::Format24bppRgb);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 2 && y < 4;
            for (int ch = 0; ch < 3; ++ch) {
                const std::size_t i = static_cast<std::size_t>((y * 6 + x) * 3 + ch);
                EXPECT_EQ(after[i], inside ? 0xEE : before[i]) << x << "," << y;
            }
        }
    }
}

TEST(Bitmap, MoveTakesThePixelsAndLeavesTheSourceEmpty) {
    Bitmap a(2, 2, PF::Format24bppRgb);
    Fill(a, [](int x, int y, int ch) { return x + 2 * y + 4 * ch; });
    const std::vector<std::uint8_t> px = Pixels(a, PF::Format24bppRgb);
    Bitmap b = std::move(a);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(Pixels(b, PF::Format24bppRgb), px);
    EXPECT_EQ(a.Width(), 0); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_THROW(a.LockBits({0, 0, 1, 1}, ImageLockMode::ReadOnly, PF::Format24bppRgb),
                 std::logic_error);
}

// 24-bit rows are widened several pixels at a time; every width and offset
// must give the same bytes as one pixel at a time, and read nothing more.
TEST(Bitmap, WideningOf24BitRowsMatchesPixelByPixel) {
    for (std::int32_t width = 1; width <= 70; ++width) {
        SCOPED_TRACE(width);
        Bitmap bm(width, 3, PF::Format24bppRgb);
        Fill(bm, [](int x, int y, int ch) { return 7 * x + 31 * y + 101 * ch + 3; });
        const std::vector<std::uint8_t> bgr = Pixels(bm, PF::Format24bppRgb);
        std::vector<std::uint8_t> want;
        for (std::size_t i = 0; i < bgr.size(); i += 3) {
            want.insert(want.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 255});
        }
        EXPECT_EQ(Pixels(bm, PF::Format32bppArgb), want);
        // A rectangle that starts inside a row and ends at the image's last byte.
        const BitmapData d = bm.LockBits({width / 2, 2, width - width / 2, 1},
                                         ImageLockMode::ReadOnly, PF::Format32bppRgb);
        const auto* p = static_cast<const std::uint8_t*>(d.Scan0);
        const std::size_t tail = static_cast<std::size_t>(width - width / 2) * 4;
        EXPECT_EQ(
            std::vector<std::uint8_t>(p, p + tail),
            std::vector<std::uint8_t>(want.end() - static_cast<std::ptrdiff_t>(tail), want.end()));
        bm.UnlockBits(d);
    }
}

} // namespace
} // namespace kivo
