#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "drawing/DeflateWhole.hpp"
#include "drawing/PngFilterChoice.hpp"
#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"
#include "support/PngBytes.hpp"

namespace kivo {
namespace {

using PF = PixelFormat;
namespace fs = std::filesystem;
using kivo::testing::Pixels;
using kivo::testing::PngChunk;
using kivo::testing::PngColor;
using kivo::testing::SimplePng;

Rectangle Whole(const Bitmap& bm) {
    return {0, 0, bm.Width(), bm.Height()};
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
    // gAMA changes nothing: the samples come out as stored.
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

// Chunks that claim more bytes than the input holds, or input that stops
// before IEND, are refused before anything is allocated for them.
TEST_F(Png, ChunksReachingPastTheEndAreRefusedBeforeDecoding) {
    const std::vector<std::uint8_t> raw = {0, 1, 2, 3};
    const std::vector<std::uint8_t> good = SimplePng(1, 1, 8, PngColor::Rgb, raw);
    // IHDR is 8 + 25 bytes in; the IDAT chunk header follows at byte 33.
    std::vector<std::uint8_t> hugeIdat = good;
    hugeIdat[33] = 0x7F; // declares about 2 GiB of image data in a 60-byte file
    std::vector<std::uint8_t> invalidLength = good;
    invalidLength[33] = 0x80; // above the format's 2^31 - 1
    const std::vector<std::uint8_t> noIend(good.begin(), good.end() - 12);

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        const char* expected;
    };
    for (const Case& c : {Case{"huge IDAT", &hugeIdat, "the IDAT chunk at byte 33 declares"},
                          Case{"invalid length", &invalidLength, "invalid length"},
                          Case{"no IEND", &noIend, "ends before the IEND chunk"}}) {
        SCOPED_TRACE(c.name);
        ExpectError([&] { Bitmap::FromMemory(*c.bytes); }, {"Bitmap::FromMemory()", c.expected});
        const fs::path path = File("cut.png");
        WriteFile(path, *c.bytes);
        ExpectError([&] { Bitmap::FromFile(path); },
                    {"Bitmap::FromFile()", path.string(), c.expected});
    }

    // Bytes after IEND are not part of the image and do not stop it loading.
    std::vector<std::uint8_t> trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_EQ(Bitmap::FromMemory(trailing).Width(), 1);
}

TEST_F(Png, CorruptFilesGiveTheDecodersMessage) {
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
            EXPECT_GT(what.size(), prefix.size()) << "the decoder's message is missing";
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

// Each way the data inside valid-looking chunks can be wrong gives its own
// sentence; none of them yields a bitmap.
TEST_F(Png, DamagedImageDataIsRefusedWithTheReason) {
    const std::vector<std::uint8_t> row = {0, 10, 20, 30};
    const std::vector<std::uint8_t> good = SimplePng(1, 1, 8, PngColor::Rgb, row);
    ASSERT_EQ(Bitmap::FromMemory(good).Width(), 1);

    const std::vector<std::uint8_t> badFilter =
        SimplePng(1, 1, 8, PngColor::Rgb, std::vector<std::uint8_t>{5, 1, 2, 3});
    std::vector<std::uint8_t> zlib = kivo::testing::ZlibStored(row);
    std::vector<std::uint8_t> badAdler = zlib;
    badAdler.back() ^= 0x01;
    std::vector<std::uint8_t> badHeader = zlib;
    badHeader[0] = 0x79; // not deflate
    const std::vector<std::uint8_t> twoRows = {0, 10, 20, 30, 0, 4, 5, 6};
    const std::vector<std::uint8_t> ihdr = kivo::testing::IhdrData(1, 1, 8, PngColor::Rgb);
    auto file = [&](std::vector<std::uint8_t> idat, std::vector<PngChunk> extra = {}) {
        std::vector<PngChunk> chunks = {{"IHDR", ihdr}};
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        chunks.push_back({"IDAT", std::move(idat)});
        chunks.push_back({"IEND", {}});
        return kivo::testing::PngFile(chunks);
    };
    std::vector<std::uint8_t> ancillaryCrc = file(zlib, {{"tEXt", {'a', 0, 'b'}}});
    ancillaryCrc[33 + 8 + 3] ^= 0x01; // inside tEXt: an unused chunk, its CRC is not checked
    std::vector<std::uint8_t> trnsCrc = file(zlib, {{"tRNS", {0, 10, 0, 20, 0, 30}}});
    trnsCrc[33 + 8 + 1] ^= 0x01;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected; // null: decodes
    };
    const Case cases[] = {
        {"unknown filter type", badFilter, "unknown filter type 5 in row 0"},
        {"Adler-32", file(badAdler), "incorrect data check"},
        {"zlib header", file(badHeader), "incorrect header check"},
        {"missing Adler-32", file(std::vector<std::uint8_t>(zlib.begin(), zlib.end() - 4)),
         nullptr},
        {"data beyond the image", file(kivo::testing::ZlibStored(twoRows)), nullptr},
        {"too little data", file(kivo::testing::ZlibStored(std::vector<std::uint8_t>{0, 1})),
         "ends early"},
        {"unknown critical chunk", file(zlib, {{"ABCD", {}}}), "unknown critical chunk ABCD"},
        {"second IHDR", file(zlib, {{"IHDR", ihdr}}), "a second IHDR chunk at byte 33"},
        {"ancillary CRC", ancillaryCrc, nullptr},
        {"tRNS CRC", trnsCrc, "CRC error in the tRNS chunk"},
        {"no IDAT", kivo::testing::PngFile(std::vector<PngChunk>{{"IHDR", ihdr}, {"IEND", {}}}),
         "no IDAT chunk"},
        {"no PLTE", SimplePng(1, 1, 8, PngColor::Palette, std::vector<std::uint8_t>{0, 0}),
         "without a PLTE chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected == nullptr) {
            EXPECT_EQ(
                Pixels(*std::make_unique<Bitmap>(Bitmap::FromMemory(c.bytes)), PF::Format24bppRgb),
                (std::vector<std::uint8_t>{30, 20, 10}));
        } else {
            ExpectError([&] { Bitmap::FromMemory(c.bytes); }, {"Bitmap::FromMemory()", c.expected});
        }
    }
}

// 16-bit samples are rounded to nearest ((v * 255 + 32895) >> 16), not cut to
// their high byte; tRNS compares all 16 bits; palette indices beyond the
// palette are opaque black.
TEST_F(Png, SixteenBitRoundingTrnsAndPaletteEdges) {
    // 0x00FF rounds to 1 (high byte 0), 0xFF00 to 254 (high byte 255), 0x8080 to 128.
    const std::vector<std::uint8_t> rgb16 = {0,    0x00, 0xFF, 0xFF, 0x00, 0x80, 0x80,
                                             0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12,
                                             0x34, 0x56, 0x78, 0x9A, 0xBD};
    const std::vector<PngChunk> trns = {{"tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBD}}};
    Bitmap a = Bitmap::FromMemory(SimplePng(3, 1, 16, PngColor::Rgb, rgb16, trns));
    ASSERT_EQ(a.PixelFormat(), PF::Format32bppArgb);
    // The second pixel differs from tRNS only in the low byte of blue: opaque.
    EXPECT_EQ(
        Pixels(a, PF::Format32bppArgb),
        (std::vector<std::uint8_t>{128, 254, 1, 255, 0x9A, 0x56, 0x12, 255, 0x9A, 0x56, 0x12, 0}));

    const std::vector<std::uint8_t> indices = {0, 0x01, 0xC0}; // 8 2-bit indices: 0 0 0 1 | 3 0
    const std::vector<PngChunk> plte = {{"PLTE", {10, 20, 30, 40, 50, 60}}};
    Bitmap b = Bitmap::FromMemory(SimplePng(6, 1, 2, PngColor::Palette, indices, plte));
    EXPECT_EQ(Pixels(b, PF::Format24bppRgb),
              (std::vector<std::uint8_t>{30, 20, 10, 30, 20, 10, 30, 20, 10, 60, 50, 40, 0, 0, 0,
                                         30, 20, 10}));
}

// Every compression level writes the same pixels (whatever filters were
// chosen: the decoder undoes each one); higher levels write smaller files,
// level 0 stores them (a file at least as large as the scanlines).
TEST_F(Png, CompressionLevelsKeepThePixelsAndTradeSizeForTime) {
    Bitmap picture(96, 64, PF::Format32bppArgb);
    {
        const BitmapData d =
            picture.LockBits({0, 0, 96, 64}, ImageLockMode::WriteOnly, PF::Format32bppArgb);
        for (int y = 0; y < 64; ++y) {
            auto* row = static_cast<std::uint8_t*>(d.Scan0) + y * d.Stride;
            for (int x = 0; x < 96; ++x) {
                // Top half: vertical stripes (Sub-unfriendly, Up-friendly);
                // bottom half: horizontal gradient with noise.
                const int v = y < 32 ? (x % 7) * 30 : x * 2 + ((x * 13 + y * 7) % 5);
                row[4 * x] = static_cast<std::uint8_t>(v);
                row[4 * x + 1] = static_cast<std::uint8_t>(v + y);
                row[4 * x + 2] = static_cast<std::uint8_t>(255 - v);
                row[4 * x + 3] = static_cast<std::uint8_t>(200 + x % 50);
            }
        }
        picture.UnlockBits(d);
    }
    std::vector<std::uintmax_t> sizes;
    for (std::int32_t level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        const fs::path path = File("level.png");
        picture.Save(path, PngOptions{level});
        sizes.push_back(fs::file_size(path));
        Bitmap loaded = Bitmap::FromFile(path);
        EXPECT_EQ(Pixels(loaded, PF::Format32bppArgb), Pixels(picture, PF::Format32bppArgb));
    }
    EXPECT_GE(sizes[0], 64u * (1 + 96 * 4));
    EXPECT_LT(sizes[9], sizes[1]);
    EXPECT_LT(sizes[6], sizes[0] / 4);
    picture.Save(File("default.png"));
    EXPECT_EQ(ReadFile(File("default.png")).size(), sizes[6]); // the default is level 6
}

// A picture whose filtered rows are nearly all zero (a flat chart) is
// compressed one level higher than asked, where that costs it no time; a
// picture with detail is compressed at the level asked.
TEST_F(Png, NearlyFlatPicturesTakeTheNextLevel) {
    if (!kivo::detail::HaveDeflateWhole()) {
        GTEST_SKIP() << "this build streams through zlib at the level asked";
    }
    Bitmap flat(300, 200, PF::Format24bppRgb);
    Bitmap detailed = Pattern(300, 200, PF::Format24bppRgb);
    {
        const BitmapData d =
            flat.LockBits(Whole(flat), ImageLockMode::WriteOnly, PF::Format24bppRgb);
        for (int y = 0; y < 200; ++y) {
            auto* row = static_cast<std::uint8_t*>(d.Scan0) + y * d.Stride;
            for (int x = 0; x < 300 * 3; ++x) {
                row[x] = (x / 3) % 50 == 0 || y % 40 == 0 ? 90 : 255; // a grid on white
            }
        }
        flat.UnlockBits(d);
    }
    auto bytes = [&](const Bitmap& bm, int level) {
        const fs::path path = File("level" + std::to_string(level) + ".png");
        bm.Save(path, PngOptions{level});
        return ReadFile(path);
    };
    // The zlib header's level class (after the signature, IHDR and the IDAT's
    // length and type), as libdeflate writes it: 0x01 fastest (level 1), 0x5E
    // fast (2 to 5), 0x9C default (6 and 7), 0xDA slowest (8 and 9).
    auto levelClass = [&](const Bitmap& bm, int level) { return bytes(bm, level).at(42); };
    EXPECT_EQ(levelClass(flat, 1), 0x5E);
    EXPECT_EQ(levelClass(flat, 7), 0xDA);
    EXPECT_EQ(levelClass(flat, 9), 0xDA);
    EXPECT_EQ(levelClass(detailed, 1), 0x01);
    EXPECT_EQ(levelClass(detailed, 7), 0x9C);
    bytes(flat, 6);
    Bitmap loaded = Bitmap::FromFile(File("level6.png"));
    EXPECT_EQ(Pixels(loaded, PF::Format24bppRgb), Pixels(flat, PF::Format24bppRgb));
}

// The filter of each row is the one whose output is smallest in magnitude:
// a row equal to the one above takes Up, a ramp takes Sub (ties go to the
// lower type), and 40 rows long enough for the vector loop agree with a
// plain reference of the five filters.
TEST_F(Png, EachRowTakesTheFilterWithTheSmallestOutput) {
    const std::size_t n = 53; // 16-byte blocks and a tail, with 3 bytes per pixel
    std::vector<std::uint8_t> prior(n), row(n);
    for (std::size_t i = 0; i < n; ++i) {
        prior[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    kivo::detail::FilterChoice choice(n, 3);
    EXPECT_EQ(choice.Filter(prior.data(), prior.data())[0], 2); // Up: all zero
    for (std::size_t i = 0; i < n; ++i) {
        row[i] = static_cast<std::uint8_t>(i / 3 * 5);
    }
    const std::vector<std::uint8_t> zeros(n);
    EXPECT_EQ(choice.Filter(row.data(), zeros.data())[0], 1); // Sub: all 5 (and Paeth ties)
    // Two flat colours, 10 and 250 (-6), in runs: None sums to 8 a pixel on
    // average, Sub to less (only the edges cost), yet None wins at 9/16 of its sum.
    for (std::size_t i = 0; i < n; ++i) {
        row[i] = (i / 3) % 6 < 3 ? 10 : 250;
    }
    EXPECT_EQ(choice.Filter(row.data(), zeros.data())[0], 0);

    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    std::uint32_t state = 99;
    for (int trial = 0; trial < 40; ++trial) {
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            prior[i] = row[i];
            row[i] = static_cast<std::uint8_t>((state >> 24) % (trial + 2) + i * (trial % 3));
        }
        std::uint64_t best = ~std::uint64_t{0};
        int bestType = 0;
        std::vector<std::uint8_t> bestBytes;
        for (int type = 0; type < 5; ++type) {
            std::vector<std::uint8_t> out(n);
            std::uint64_t cost = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const int a = i >= 3 ? row[i - 3] : 0, b = prior[i], c = i >= 3 ? prior[i - 3] : 0;
                const int predicted[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
                out[i] = static_cast<std::uint8_t>(row[i] - predicted[type]);
                cost += out[i] < 128 ? out[i] : 256 - out[i];
            }
            if (type == 0) {
                cost = cost * 9 / 16; // None's sum counts 9/16
            }
            if (cost < best) {
                best = cost;
                bestType = type;
                bestBytes = out;
            }
        }
        const std::uint8_t* chosen = choice.Filter(row.data(), prior.data());
        ASSERT_EQ(chosen[0], bestType) << "trial " << trial;
        EXPECT_EQ(std::vector<std::uint8_t>(chosen + 1, chosen + 1 + n), bestBytes);
    }
}

// Filters `pixels` (rows of `length` bytes, `bpp` per pixel) with `type` for
// every row: the scanlines of a PNG, each with its filter byte.
std::vector<std::uint8_t> Filtered(const std::vector<std::uint8_t>& pixels, std::size_t length,
                                   std::size_t bpp, std::uint8_t firstType) {
    std::vector<std::uint8_t> out;
    const std::size_t height = pixels.size() / length;
    for (std::size_t y = 0; y < height; ++y) {
        const auto type = static_cast<std::uint8_t>((firstType + y) % 5);
        out.push_back(type);
        for (std::size_t i = 0; i < length; ++i) {
            const auto at = [&](std::size_t row, std::size_t col) -> int {
                return row < height && col < length ? pixels[row * length + col] : 0;
            };
            const int x = at(y, i);
            const int a = i >= bpp ? at(y, i - bpp) : 0;
            const int b = y > 0 ? at(y - 1, i) : 0;
            const int c = y > 0 && i >= bpp ? at(y - 1, i - bpp) : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
            out.push_back(static_cast<std::uint8_t>(x - predicted[type]));
        }
    }
    return out;
}

// 8-bit RGB and RGBA files are decoded within the bitmap's own memory: rows
// move down as they are unfiltered, and 24-bit rows may be longer (padded) or
// shorter than their scanlines. Every width class, every filter after every
// other, one row and several.
TEST_F(Png, EightBitRgbAndRgbaDecodeInEveryRowLayout) {
    for (const bool alpha : {false, true}) {
        const std::size_t bpp = alpha ? 4 : 3;
        for (std::uint32_t width = 1; width <= 9; ++width) {
            for (const std::uint32_t height : {1u, 2u, 7u}) {
                for (std::uint8_t first = 0; first < 5; ++first) {
                    SCOPED_TRACE((alpha ? "RGBA " : "RGB ") + std::to_string(width) + "x" +
                                 std::to_string(height) + " first filter " + std::to_string(first));
                    const std::size_t length = width * bpp;
                    std::vector<std::uint8_t> pixels(length * height);
                    std::uint32_t state = width * 977 + height * 31 + first;
                    for (std::uint8_t& v : pixels) {
                        state = state * 1664525u + 1013904223u;
                        v = static_cast<std::uint8_t>(state >> 24);
                    }
                    const std::vector<std::uint8_t> png =
                        SimplePng(width, height, 8, alpha ? PngColor::Rgba : PngColor::Rgb,
                                  Filtered(pixels, length, bpp, first));
                    Bitmap bm = Bitmap::FromMemory(png);
                    const PF format = alpha ? PF::Format32bppArgb : PF::Format24bppRgb;
                    ASSERT_EQ(bm.PixelFormat(), format);
                    const BitmapData d = bm.LockBits(Whole(bm), ImageLockMode::ReadOnly, format);
                    for (std::uint32_t y = 0; y < height; ++y) {
                        const auto* row = static_cast<const std::uint8_t*>(d.Scan0) + y * d.Stride;
                        for (std::size_t x = 0; x < width; ++x) {
                            const std::uint8_t* want = pixels.data() + y * length + x * bpp;
                            ASSERT_EQ(row[x * bpp], want[2]) << "pixel " << x << ", " << y;
                            ASSERT_EQ(row[x * bpp + 1], want[1]);
                            ASSERT_EQ(row[x * bpp + 2], want[0]);
                            if (alpha) {
                                ASSERT_EQ(row[x * bpp + 3], want[3]);
                            }
                        }
                        // The bytes that pad a row to its stride are zero, as in a new bitmap.
                        for (std::size_t i = length; i < static_cast<std::size_t>(d.Stride); ++i) {
                            ASSERT_EQ(row[i], 0) << "padding byte " << i << " of row " << y;
                        }
                    }
                    bm.UnlockBits(d);
                }
            }
        }
    }
}

// A tRNS colour counts only in the bits of the image's depth: bits above it
// are dropped before the comparison, so the pixel that matches in those bits
// becomes transparent.
TEST_F(Png, TrnsIsMaskedToTheBitDepth) {
    struct Case {
        const char* name;
        std::uint8_t depth;
        PngColor colour;
        std::vector<std::uint8_t> scanline;
        std::vector<std::uint8_t> trns;
        std::vector<std::uint8_t> expected; // blue, green, red, alpha per pixel
    };
    const Case cases[] = {
        {"8-bit RGB",
         8,
         PngColor::Rgb,
         {0, 75, 4, 82, 75, 4, 83},
         {0x04, 0x4B, 0x00, 0x04, 0x00, 0x52},
         {82, 4, 75, 0, 83, 4, 75, 255}},
        // Two 2-bit samples, 1 and 2: tRNS 0x0105 masked to 2 bits is 1.
        {"2-bit grey",
         2,
         PngColor::Gray,
         {0, 0x60},
         {0x01, 0x05},
         {85, 85, 85, 0, 170, 170, 170, 255}},
        {"8-bit grey", 8, PngColor::Gray, {0, 7, 8}, {0xFF, 0x07}, {7, 7, 7, 0, 8, 8, 8, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PngChunk> trns = {{"tRNS", c.trns}};
        Bitmap bm = Bitmap::FromMemory(SimplePng(2, 1, c.depth, c.colour, c.scanline, trns));
        ASSERT_EQ(bm.PixelFormat(), PF::Format32bppArgb);
        EXPECT_EQ(Pixels(bm, PF::Format32bppArgb), c.expected);
    }
}

} // namespace
} // namespace kivo
