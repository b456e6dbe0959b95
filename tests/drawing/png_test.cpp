#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "kivo/Drawing.hpp"
#include "support/PngBytes.hpp"

namespace kivo {
namespace {

using PF = PixelFormat;
namespace fs = std::filesystem;
using kivo::testing::PngChunk;
using kivo::testing::PngColor;
using kivo::testing::SimplePng;

Rectangle Whole(const Bitmap& bm) {
    return {0, 0, bm.Width(), bm.Height()};
}

std::vector<std::uint8_t> Pixels(Bitmap& bm, PF format) {
    const BitmapData d = bm.LockBits(Whole(bm), ImageLockMode::ReadOnly, format);
    const int rowBytes = d.Width * BytesPerPixel(format);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < d.Height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(d.Scan0) + y * d.Stride;
        out.insert(out.end(), row, row + rowBytes);
    }
    bm.UnlockBits(d);
    return out;
}

// A bitmap whose pixels are a fixed pseudo-random pattern, valid in its format
// (premultiplied colours never above alpha).
Bitmap Pattern(std::int32_t width, std::int32_t height, PF format) {
    Bitmap bm(width, height, format);
    const BitmapData d = bm.LockBits(Whole(bm), ImageLockMode::WriteOnly, format);
    const int bpp = BytesPerPixel(format);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + y * d.Stride;
        for (int x = 0; x < width * bpp; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<std::uint8_t>(state >> 24);
        }
        if (format == PF::Format32bppPArgb) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    row[x * 4 + c] =
                        static_cast<std::uint8_t>(row[x * 4 + c] * row[x * 4 + 3] / 255);
                }
            }
        }
    }
    bm.UnlockBits(d);
    return bm;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Expects `f` to throw std::runtime_error whose message holds every one of `parts`.
template <class F>
void ExpectError(F f, std::initializer_list<std::string> parts) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        for (const std::string& part : parts) {
            EXPECT_NE(what.find(part), std::string::npos) << what << "\n  lacks: " << part;
        }
    }
}

class Png : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kivo-png-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path File(const std::string& name) const { return dir_ / name; }

    fs::path dir_;
};

TEST_F(Png, RoundTripKeepsThePixelsOfEveryFormat) {
    struct Case {
        PF format;
        PF loadedAs;  // PNG keeps only "alpha or not"
        PF compareIn; // the layout the pixels are compared in
    };
    for (const Case& c : {Case{PF::Format24bppRgb, PF::Format24bppRgb, PF::Format24bppRgb},
                          Case{PF::Format32bppArgb, PF::Format32bppArgb, PF::Format32bppArgb},
                          Case{PF::Format32bppPArgb, PF::Format32bppArgb, PF::Format32bppPArgb},
                          Case{PF::Format32bppRgb, PF::Format24bppRgb, PF::Format24bppRgb}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Odd width: 24-bit rows carry padding.
        Bitmap original = Pattern(7, 5, c.format);
        const fs::path path = File("round.png");
        original.Save(path);

        Bitmap loaded = Bitmap::FromFile(path);
        EXPECT_EQ(loaded.Width(), 7);
        EXPECT_EQ(loaded.Height(), 5);
        EXPECT_EQ(loaded.PixelFormat(), c.loadedAs);
        EXPECT_EQ(Pixels(loaded, c.compareIn), Pixels(original, c.compareIn));

        Bitmap fromMemory = Bitmap::FromMemory(ReadFile(path));
        EXPECT_EQ(fromMemory.PixelFormat(), c.loadedAs);
        EXPECT_EQ(Pixels(fromMemory, c.compareIn), Pixels(original, c.compareIn));
    }
}

TEST_F(Png, DecodesOtherColourTypesToBgr) {
    const std::vector<std::uint8_t> rgb16 = {0, 0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00};
    // gAMA 1/2.2: without it libpng takes 16-bit samples as linear light.
    const std::vector<PngChunk> gamma = {{"gAMA", {0x00, 0x00, 0xB1, 0x8F}}};
    const std::vector<std::uint8_t> gray = {0, 0x00, 0x7F, 0xFF};
    const std::vector<std::uint8_t> palette = {0, 1, 0};
    const std::vector<PngChunk> plte = {{"PLTE", {10, 20, 30, 40, 50, 60}}};
    const std::vector<PngChunk> plteTrns = {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {0x80}}};
    const std::vector<std::uint8_t> grayAlpha = {0, 0xC8, 0x40};

    Bitmap a = Bitmap::FromMemory(SimplePng(1, 1, 16, PngColor::Rgb, rgb16, gamma));
    EXPECT_EQ(a.PixelFormat(), PF::Format24bppRgb);
    EXPECT_EQ(Pixels(a, PF::Format24bppRgb), (std::vector<std::uint8_t>{0x00, 0x80, 0xFF}));

    Bitmap b = Bitmap::FromMemory(SimplePng(3, 1, 8, PngColor::Gray, gray));
    EXPECT_EQ(b.PixelFormat(), PF::Format24bppRgb);
    EXPECT_EQ(Pixels(b, PF::Format24bppRgb),
              (std::vector<std::uint8_t>{0, 0, 0, 0x7F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF}));

    Bitmap c = Bitmap::FromMemory(SimplePng(2, 1, 8, PngColor::Palette, palette, plte));
    EXPECT_EQ(c.PixelFormat(), PF::Format24bppRgb);
    EXPECT_EQ(Pixels(c, PF::Format24bppRgb), (std::vector<std::uint8_t>{60, 50, 40, 30, 20, 10}));

    // Transparency makes a bitmap with alpha.
    Bitmap d = Bitmap::FromMemory(SimplePng(2, 1, 8, PngColor::Palette, palette, plteTrns));
    EXPECT_EQ(d.PixelFormat(), PF::Format32bppArgb);
    EXPECT_EQ(Pixels(d, PF::Format32bppArgb),
              (std::vector<std::uint8_t>{60, 50, 40, 255, 30, 20, 10, 0x80}));

    Bitmap e = Bitmap::FromMemory(SimplePng(1, 1, 8, PngColor::GrayAlpha, grayAlpha));
    EXPECT_EQ(e.PixelFormat(), PF::Format32bppArgb);
    EXPECT_EQ(Pixels(e, PF::Format32bppArgb), (std::vector<std::uint8_t>{0xC8, 0xC8, 0xC8, 0x40}));
}

TEST_F(Png, TruncatedFilesGiveErrorsWithTheFileName) {
    Bitmap original = Pattern(64, 64, PF::Format32bppArgb);
    const fs::path whole = File("whole.png");
    original.Save(whole);
    const std::vector<std::uint8_t> bytes = ReadFile(whole);
    ASSERT_GT(bytes.size(), 200u);

    // Inside the signature, the header, the image data, and just before IEND.
    for (std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{8}, std::size_t{20},
                               std::size_t{40}, bytes.size() / 2, bytes.size() - 13}) {
        SCOPED_TRACE(length);
        const fs::path cut = File("cut.png");
        const std::vector<std::uint8_t> part(bytes.begin(),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(length));
        WriteFile(cut, part);
        ExpectError([&] { Bitmap::FromFile(cut); }, {"Bitmap::FromFile()", cut.string()});
        ExpectError([&] { Bitmap::FromMemory(part); }, {"Bitmap::FromMemory()"});
    }
}

TEST_F(Png, CorruptFilesGiveLibpngsMessage) {
    Bitmap original = Pattern(16, 16, PF::Format24bppRgb);
    const fs::path whole = File("whole.png");
    original.Save(whole);
    const std::vector<std::uint8_t> bytes = ReadFile(whole);

    std::vector<std::uint8_t> badSignature = bytes;
    badSignature[1] = 'Q';
    std::vector<std::uint8_t> badCrc = bytes;
    badCrc[bytes.size() - 20] ^= 0x01; // inside IDAT: its CRC no longer matches
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> raw = {0, 1, 2, 3};
    // Valid chunks around an IHDR that no decoder accepts.
    const std::vector<std::uint8_t> badDepth = SimplePng(1, 1, 7, PngColor::Rgb, raw);
    const std::vector<std::uint8_t> zeroWidth = SimplePng(0, 1, 8, PngColor::Rgb, raw);
    // A stored deflate block whose length fields disagree.
    std::vector<std::uint8_t> badZlib = SimplePng(1, 1, 8, PngColor::Rgb, raw);
    badZlib[33 + 8 + 2 + 3] ^= 0xFF;

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
    };
    for (const Case& c :
         {Case{"signature", &badSignature}, Case{"crc", &badCrc}, Case{"text", &text},
          Case{"depth", &badDepth}, Case{"width", &zeroWidth}, Case{"zlib", &badZlib}}) {
        SCOPED_TRACE(c.name);
        const fs::path path = File(std::string(c.name) + ".png");
        WriteFile(path, *c.bytes);
        try {
            Bitmap::FromFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            const std::string prefix = "Bitmap::FromFile(): " + path.string() + ": ";
            EXPECT_EQ(what.rfind(prefix, 0), 0u) << what;
            EXPECT_GT(what.size(), prefix.size()) << "libpng's message is missing";
        }
        EXPECT_THROW(Bitmap::FromMemory(*c.bytes), std::runtime_error);
    }
}

TEST_F(Png, MissingFileAndUnwritablePathGiveErrors) {
    const fs::path missing = File("missing.png");
    ExpectError([&] { Bitmap::FromFile(missing); }, {"Bitmap::FromFile()", missing.string()});
    ExpectError([] { Bitmap::FromMemory({}); }, {"Bitmap::FromMemory()"});
    const fs::path nowhere = File("no-such-dir") / "x.png";
    ExpectError([&] { Bitmap(2, 2).Save(nowhere); }, {"Bitmap::Save()", nowhere.string()});
}

TEST_F(Png, ImagesAboveTheSizeLimitAreRefused) {
    const std::vector<std::uint8_t> raw = {0, 1, 2, 3};
    // Only the header is read before the size is refused: these claim sizes
    // far beyond the data they hold.
    ExpectError([&] { Bitmap::FromMemory(SimplePng(16385, 1, 8, PngColor::Rgb, raw)); },
                {"16385x1", "limit"});
    ExpectError([&] { Bitmap::FromMemory(SimplePng(1, 16385, 8, PngColor::Rgb, raw)); },
                {"1x16385", "limit"});
    ExpectError(
        [&] {
            Bitmap::FromMemory(SimplePng(16384, 16385, 8, PngColor::Rgba, raw),
                               BitmapLimits{16384, 20000, std::uint64_t{1} << 30});
        },
        {"bytes", "limit"});

    // Adjustable: a small image against smaller limits, and a large one allowed.
    Bitmap small = Pattern(30, 20, PF::Format32bppArgb);
    const fs::path path = File("small.png");
    small.Save(path);
    ExpectError(
        [&] {
            Bitmap::FromFile(path, BitmapLimits{29, 100, 1 << 20});
        },
        {path.string(), "30x20", "limit of 29x100"});
    ExpectError(
        [&] {
            Bitmap::FromFile(path, BitmapLimits{100, 100, 30 * 20 * 4 - 1});
        },
        {path.string(), "2400 bytes"});
    EXPECT_NO_THROW(Bitmap::FromFile(path, BitmapLimits{30, 20, 30 * 20 * 4}));

    const BitmapLimits wide{20000, 10, 1 << 20};
    Bitmap big(16385, 1, PF::Format24bppRgb, wide);
    big.Save(File("wide.png"));
    EXPECT_THROW(Bitmap::FromFile(File("wide.png")), std::runtime_error);
    EXPECT_EQ(Bitmap::FromFile(File("wide.png"), wide).Width(), 16385);
}

} // namespace
} // namespace kivo
