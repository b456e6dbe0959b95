// JPEG beside PNG: files are told apart by their content, Save chooses the
// format by the extension and refuses one it does not write, the EXIF
// orientation is applied, and truncated, corrupt or oversized files are
// std::runtime_error before (or instead of) a decode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/JpegMarkers.hpp"
#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"
#include "support/ProcessMemory.hpp"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using PF = PixelFormat;
using kivo::testing::Pixels;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no std::runtime_error)";
}

// The side of Blocks' squares: a whole 4:2:0 macroblock, so that each square's
// colour survives any quality and chroma subsampling within a step or two
// (the encoder of a platform may not offer quality 100 or 4:4:4).
constexpr std::int32_t kBlock = 16;

// Squares of kBlock x kBlock pixels of one colour each (`columns` x `rows`).
Bitmap Blocks(std::int32_t columns, std::int32_t rows, PF format = PF::Format24bppRgb) {
    Bitmap bm(columns * kBlock, rows * kBlock, format);
    const BitmapData d =
        bm.LockBits({0, 0, bm.Width(), bm.Height()}, ImageLockMode::WriteOnly, PF::Format32bppArgb);
    for (std::int32_t y = 0; y < bm.Height(); ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + static_cast<std::ptrdiff_t>(y) * d.Stride;
        for (std::int32_t x = 0; x < bm.Width(); ++x) {
            const int block = (y / kBlock) * columns + x / kBlock;
            row[4 * x] = static_cast<std::uint8_t>(40 + 50 * (block % 5));
            row[4 * x + 1] = static_cast<std::uint8_t>(230 - 35 * (block % 6));
            row[4 * x + 2] = static_cast<std::uint8_t>(20 + 30 * block);
            row[4 * x + 3] = 255;
        }
    }
    bm.UnlockBits(d);
    return bm;
}

// The colour (blue, green, red) at the centre of block (bx, by).
std::vector<int> BlockColour(Bitmap& bm, std::int32_t bx, std::int32_t by) {
    const BitmapData d = bm.LockBits({bx * kBlock + kBlock / 2, by * kBlock + kBlock / 2, 1, 1},
                                     ImageLockMode::ReadOnly, PF::Format24bppRgb);
    const auto* p = static_cast<const std::uint8_t*>(d.Scan0);
    std::vector<int> colour = {p[0], p[1], p[2]};
    bm.UnlockBits(d);
    return colour;
}

void ExpectNear(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], b[i], tolerance) << "channel " << i;
    }
}

// An APP1 EXIF segment (big-endian TIFF) whose first directory holds only the
// orientation tag.
std::vector<std::uint8_t> ExifOrientation(int orientation) {
    const auto o = static_cast<std::uint8_t>(orientation);
    std::vector<std::uint8_t> segment = {
        0xFF, 0xE1, 0, 0,  'E', 'x', 'i', 'f', 0, 0, // APP1, its length (below), "Exif"
        'M',  'M',  0, 42, 0,   0,   0,   8,         // TIFF header, first IFD at 8
        0,    1,                                     // one entry:
        0x01, 0x12, 0, 3,  0,   0,   0,   1,         // orientation, SHORT, one value
        0,    o,    0, 0,                            // the value
        0,    0,    0, 0};                           // no next IFD
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length);
    return segment;
}

class Jpeg : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kivo-jpeg-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path File(const std::string& name) const { return dir_ / name; }

    // The JPEG bytes of `bm` at quality 100 without subsampling.
    std::vector<std::uint8_t> Encoded(const Bitmap& bm) const {
        const fs::path path = File("encoded.jpg");
        bm.Save(path, JpegOptions{100, JpegSubsampling::Yuv444});
        return ReadAll(path);
    }

    fs::path dir_;
};

TEST_F(Jpeg, SaveChoosesTheFormatByExtensionAndReadingByContent) {
    Bitmap original = Blocks(3, 2);
    struct Case {
        const char* name;
        bool png;
    };
    for (const Case& c : {Case{"a.jpg", false}, Case{"b.JPEG", false}, Case{"c.Jpg", false},
                          Case{"d.png", true}, Case{"e.PNG", true}}) {
        SCOPED_TRACE(c.name);
        original.Save(File(c.name));
        const std::vector<std::uint8_t> bytes = ReadAll(File(c.name));
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes[0], c.png ? 0x89 : 0xFF);
        EXPECT_EQ(bytes[1], c.png ? 'P' : 0xD8);
    }
    // Content decides on reading: JPEG bytes named .png and PNG bytes named .jpg.
    original.Save(File("jpeg-inside.png"), JpegOptions{});
    original.Save(File("png-inside.jpg"), PngOptions{});
    Bitmap fromJpeg = Bitmap::FromFile(File("jpeg-inside.png"));
    Bitmap fromPng = Bitmap::FromFile(File("png-inside.jpg"));
    EXPECT_EQ(fromJpeg.PixelFormat(), PF::Format24bppRgb);
    EXPECT_EQ(Pixels(fromPng, PF::Format24bppRgb), Pixels(original, PF::Format24bppRgb));
    ExpectNear(BlockColour(fromJpeg, 2, 1), BlockColour(original, 2, 1), 12);
    Bitmap fromMemory = Bitmap::FromMemory(ReadAll(File("a.jpg")));
    EXPECT_EQ(fromMemory.Width(), 3 * kBlock);
}

TEST_F(Jpeg, SaveRefusesNamesItDoesNotWriteAndLeavesThemAlone) {
    WriteAll(File("keep.bmp"), {1, 2, 3});
    struct Case {
        const char* name;
        const char* expected;
    };
    for (const Case& c : {Case{"keep.bmp", "'.bmp' is not a format Save writes"},
                          Case{"picture.webp", "'.webp' is not a format Save writes"},
                          Case{"noextension", "the name has no extension"},
                          Case{"dotted.dir/name", "the name has no extension"}}) {
        SCOPED_TRACE(c.name);
        const std::string what = ErrorOf([&] { Bitmap(2, 2).Save(File(c.name)); });
        EXPECT_NE(what.find("Bitmap::Save(): " + File(c.name).string()), std::string::npos) << what;
        EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
    EXPECT_EQ(ReadAll(File("keep.bmp")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(File("picture.webp")));
    EXPECT_FALSE(fs::exists(File("noextension")));

    EXPECT_THROW(Bitmap(2, 2).Save(File("q.jpg"), JpegOptions{0}), std::invalid_argument);
    EXPECT_THROW(Bitmap(2, 2).Save(File("q.jpg"), JpegOptions{101}), std::invalid_argument);
    EXPECT_THROW(Bitmap(2, 2).Save(File("q.png"), PngOptions{10}), std::invalid_argument);
    EXPECT_THROW(Bitmap(2, 2).Save(File("q.png"), PngOptions{-1}), std::invalid_argument);
    EXPECT_FALSE(fs::exists(File("q.jpg")));
    EXPECT_FALSE(fs::exists(File("q.png")));
}

// Every pixel format saves (alpha dropped, premultiplied colours divided back).
TEST_F(Jpeg, EveryFormatSaves) {
    for (PF format :
         {PF::Format24bppRgb, PF::Format32bppRgb, PF::Format32bppArgb, PF::Format32bppPArgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        Bitmap original = Blocks(4, 3, format);
        Bitmap loaded = Bitmap::FromMemory(Encoded(original));
        ASSERT_EQ(loaded.PixelFormat(), PF::Format24bppRgb);
        ASSERT_EQ(loaded.Width(), 4 * kBlock);
        ASSERT_EQ(loaded.Height(), 3 * kBlock);
        for (std::int32_t by = 0; by < 3; ++by) {
            for (std::int32_t bx = 0; bx < 4; ++bx) {
                ExpectNear(BlockColour(loaded, bx, by), BlockColour(original, bx, by), 3);
            }
        }
    }
}

// A smooth picture: colour that changes slowly, as in a photograph.
Bitmap Smooth() {
    Bitmap photo(128, 128, PF::Format24bppRgb);
    const BitmapData d =
        photo.LockBits({0, 0, 128, 128}, ImageLockMode::WriteOnly, PF::Format24bppRgb);
    for (int y = 0; y < 128; ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + y * d.Stride;
        for (int x = 0; x < 128; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x * 2);
            row[3 * x + 1] = static_cast<std::uint8_t>(y + x / 2);
            row[3 * x + 2] = static_cast<std::uint8_t>(255 - y * 2);
        }
    }
    photo.UnlockBits(d);
    return photo;
}

// The frame header of a saved file: its components and their sampling.
detail::JpegInfo FrameOf(const fs::path& path) {
    detail::JpegInfo info;
    EXPECT_EQ(detail::ReadJpegInfo(ReadAll(path), info), "");
    return info;
}

// Greyscale drops the colour; each subsampling is the one written, and lower
// quality gives a smaller file.
TEST_F(Jpeg, TheOptionsAct) {
    Bitmap photo = Smooth();
    photo.Save(File("grey.jpg"), JpegOptions{100, JpegSubsampling::Gray});
    EXPECT_EQ(FrameOf(File("grey.jpg")).components, 1u);
    Bitmap grey = Bitmap::FromFile(File("grey.jpg"));
    const std::vector<int> c = BlockColour(grey, 3, 3);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);

    struct Case {
        JpegSubsampling subsampling;
        std::uint8_t h, v; // the luma's sampling factors
    };
    for (const Case& k : {Case{JpegSubsampling::Yuv444, 1, 1}, Case{JpegSubsampling::Yuv422, 2, 1},
                          Case{JpegSubsampling::Yuv420, 2, 2}}) {
        SCOPED_TRACE(static_cast<int>(k.subsampling));
        photo.Save(File("sampled.jpg"), JpegOptions{90, k.subsampling});
        const detail::JpegInfo info = FrameOf(File("sampled.jpg"));
        ASSERT_EQ(info.components, 3u);
        if (k.subsampling == JpegSubsampling::Yuv444 && info.component[0].h != 1) {
            GTEST_SKIP() << "this platform's JPEG encoder ignores the subsampling and "
                            "quality asked for (Wine's WIC writes 4:2:0 at quality 75)";
        }
        EXPECT_EQ(info.component[0].h, k.h);
        EXPECT_EQ(info.component[0].v, k.v);
        EXPECT_EQ(info.component[1].h, 1);
        EXPECT_EQ(info.component[1].v, 1);
    }
    auto size = [&](JpegOptions options) {
        photo.Save(File("sized.jpg"), options);
        return fs::file_size(File("sized.jpg"));
    };
    EXPECT_LT(size({50, JpegSubsampling::Yuv444}), size({95, JpegSubsampling::Yuv444}));
    EXPECT_LT(size({90, JpegSubsampling::Yuv420}), size({90, JpegSubsampling::Yuv444}));
}

// Orientation n turns the stored 3 x 2 blocks as EXIF says; the expected
// position of each output block is written as the stored block it shows.
TEST_F(Jpeg, TheExifOrientationIsApplied) {
    Bitmap stored = Blocks(3, 2);
    std::vector<std::uint8_t> plain = Encoded(stored);
    struct Case {
        int orientation;
        std::int32_t columns, rows;
        // For output block (x, y): the stored block, as a function.
        std::pair<int, int> (*from)(int x, int y);
    };
    const Case cases[] = {
        {1, 3, 2,
         [](int x, int y) {
             return std::pair{x, y};
         }},
        {2, 3, 2,
         [](int x, int y) {
             return std::pair{2 - x, y};
         }},
        {3, 3, 2,
         [](int x, int y) {
             return std::pair{2 - x, 1 - y};
         }},
        {4, 3, 2,
         [](int x, int y) {
             return std::pair{x, 1 - y};
         }},
        {5, 2, 3,
         [](int x, int y) {
             return std::pair{y, x};
         }},
        {6, 2, 3,
         [](int x, int y) {
             return std::pair{y, 1 - x};
         }},
        {7, 2, 3,
         [](int x, int y) {
             return std::pair{2 - y, 1 - x};
         }},
        {8, 2, 3,
         [](int x, int y) {
             return std::pair{2 - y, x};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        std::vector<std::uint8_t> bytes(plain.begin(), plain.begin() + 2);
        const std::vector<std::uint8_t> exif = ExifOrientation(c.orientation);
        bytes.insert(bytes.end(), exif.begin(), exif.end());
        bytes.insert(bytes.end(), plain.begin() + 2, plain.end());
        Bitmap turned = Bitmap::FromMemory(bytes);
        ASSERT_EQ(turned.Width(), c.columns * kBlock);
        ASSERT_EQ(turned.Height(), c.rows * kBlock);
        for (int y = 0; y < c.rows; ++y) {
            for (int x = 0; x < c.columns; ++x) {
                const auto [sx, sy] = c.from(x, y);
                ExpectNear(BlockColour(turned, x, y), BlockColour(stored, sx, sy), 3);
            }
        }
    }
}

TEST_F(Jpeg, TruncatedAndCorruptFilesGiveErrorsNamingTheFile) {
    const std::vector<std::uint8_t> whole = Encoded(Blocks(8, 8));
    ASSERT_GT(whole.size(), 400u);
    for (std::size_t length : {std::size_t{3}, std::size_t{20}, std::size_t{200}, whole.size() / 2,
                               whole.size() - 2, whole.size() - 1}) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> part(whole.begin(),
                                             whole.begin() + static_cast<std::ptrdiff_t>(length));
        const fs::path path = File("cut.jpg");
        WriteAll(path, part);
        const std::string what = ErrorOf([&] { Bitmap::FromFile(path); });
        EXPECT_EQ(what.rfind("Bitmap::FromFile(): " + path.string() + ": ", 0), 0u) << what;
        EXPECT_NE(ErrorOf([&] { Bitmap::FromMemory(part); }).find("Bitmap::FromMemory()"),
                  std::string::npos);
    }
    // Marker segments that lie about their length, and no frame header.
    std::vector<std::uint8_t> longSegment = whole;
    longSegment[4] = 0xFF; // the first segment's length: past the end
    const std::vector<std::uint8_t> noFrame = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0, 0};
    const std::vector<std::uint8_t> onlyEnd = {0xFF, 0xD8, 0xFF, 0xD9};
    // All the image data but no end marker; and, after the scan, a table
    // segment that claims more bytes than follow.
    const std::vector<std::uint8_t> noEnd(whole.begin(), whole.end() - 2);
    std::vector<std::uint8_t> lateSegment = noEnd;
    lateSegment.insert(lateSegment.end(), {0xFF, 0xC4, 0x40, 0x00, 1, 2, 3, 0xFF, 0xD9});
    const std::string lateExpected =
        "a marker segment at byte " + std::to_string(noEnd.size()) + " reaches past the end";
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        const char* expected;
    };
    for (const Case& c :
         {Case{"long segment", &longSegment, "reaches past the end"},
          Case{"no frame", &noFrame, "before the frame header"},
          Case{"only EOI", &onlyEnd, "no image data"},
          Case{"no end marker", &noEnd, "truncated JPEG data: the file ends inside the image data"},
          Case{"late segment", &lateSegment, lateExpected.c_str()}}) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(ErrorOf([&] { Bitmap::FromMemory(*c.bytes); }).find(c.expected),
                  std::string::npos)
            << ErrorOf([&] { Bitmap::FromMemory(*c.bytes); });
    }
}

// Bytes changed at random anywhere in a file decode to some picture or fail
// with std::runtime_error, whatever the platform's decoder makes of them.
TEST_F(Jpeg, DamagedFilesLoadOrFailButNeverCrash) {
    const std::vector<std::uint8_t> whole = Encoded(Blocks(6, 4));
    std::uint32_t seed = 2463534242u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> damaged = whole;
        for (int n = 1 + static_cast<int>(next() % 4); n > 0; --n) {
            damaged[2 + next() % (damaged.size() - 2)] = static_cast<std::uint8_t>(next());
        }
        try {
            const Bitmap bm = Bitmap::FromMemory(damaged);
            EXPECT_GT(bm.Width(), 0);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Bitmap::FromMemory(): ", 0), 0u) << e.what();
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// The frame header's size is checked against the limits (turned sizes too)
// before anything is decoded, and a file too short for its declared size is
// refused before the pixels are allocated.
TEST_F(Jpeg, DeclaredSizesAreCheckedBeforeDecoding) {
    std::vector<std::uint8_t> bytes = Encoded(Blocks(2, 2));
    // The baseline frame header (FFC0): height and width follow its length and precision.
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    }
    ASSERT_NE(sof, 0u);
    auto sized = [&](std::uint16_t width, std::uint16_t height) {
        std::vector<std::uint8_t> b = bytes;
        b[sof + 5] = static_cast<std::uint8_t>(height >> 8);
        b[sof + 6] = static_cast<std::uint8_t>(height);
        b[sof + 7] = static_cast<std::uint8_t>(width >> 8);
        b[sof + 8] = static_cast<std::uint8_t>(width);
        return b;
    };
    const BitmapLimits narrow{32, 100, 1 << 20};
    EXPECT_NE(ErrorOf([&] {
                  Bitmap::FromMemory(sized(40, 32), narrow);
              }).find("40x32 pixels exceed the limit of 32x100"),
              std::string::npos);
    // Turned by EXIF: the limit holds for the turned size (32 x 48 stored, 48 x 32 shown).
    std::vector<std::uint8_t> turned = Encoded(Blocks(2, 3));
    const std::vector<std::uint8_t> exif = ExifOrientation(6);
    turned.insert(turned.begin() + 2, exif.begin(), exif.end());
    EXPECT_NE(ErrorOf([&] {
                  Bitmap::FromMemory(turned, narrow);
              }).find("48x32 pixels exceed the limit of 32x100"),
              std::string::npos);
    EXPECT_EQ(Bitmap::FromMemory(turned, BitmapLimits{100, 32, 1 << 20}).Width(), 48);

    // A few hundred bytes that declare 16000 x 16000 pixels (768 MB of bitmap).
    const std::size_t before = kivo::testing::PeakResidentBytes();
    EXPECT_NE(
        ErrorOf([&] { Bitmap::FromMemory(sized(16000, 16000)); }).find("compressed bytes can hold"),
        std::string::npos);
    EXPECT_LT(kivo::testing::PeakResidentBytes() - before, std::size_t{16} << 20);
}

TEST_F(Jpeg, ProgressiveDecoderMemoryIsHeldToThePixelLimit) {
    // A progressive file: the frame marker FFC2 instead of FFC0, and every
    // component sampled in full (a valid header; the scans are not what it
    // would need, but the check comes first).
    std::vector<std::uint8_t> bytes = Encoded(Blocks(16, 16));
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 1] = 0xC2;
            // After the length, precision, size and count: id, sampling, table.
            for (std::size_t c = 0; c < 3; ++c) {
                bytes[i + 11 + 3 * c] = 0x11;
            }
            break;
        }
    }
    // 256 x 256 pixels: 196,608 bytes of bitmap, 393,216 of coefficients (4:4:4).
    const BitmapLimits limits{1024, 1024, 300000};
    const std::string what = ErrorOf([&] { Bitmap::FromMemory(bytes, limits); });
    EXPECT_NE(what.find("progressive JPEG data need 393216 bytes of decoder memory"),
              std::string::npos)
        << what;
}

} // namespace
} // namespace kivo
