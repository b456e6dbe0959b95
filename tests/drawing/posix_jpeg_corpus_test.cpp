// Every file of the generated JPEG corpus (make_jpeg_corpus.py, written at
// build time with Pillow: baseline at each subsampling, progressive,
// greyscale, CMYK, restart markers, arithmetic coding, the eight EXIF
// orientations) decodes to Pillow's pixels within kTolerance per sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"

namespace kivo {
namespace {

// Both decoders run libjpeg-turbo's accurate integer DCT and smooth chroma
// upsampling, so they agree exactly today; one step either way is allowed for
// a library built with another DCT.
constexpr int kTolerance = 1;

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(JpegCorpus, EveryFileDecodesToPillowsPixels) {
    const std::string dir = KIVO_JPEG_CORPUS;
    if (dir.empty()) {
        GTEST_SKIP() << "the JPEG corpus needs Pillow and jpegtran at build time "
                        "(Debian: python3-pil, libjpeg-turbo-progs)";
    }
    std::ifstream list(dir + "/expected.txt");
    ASSERT_TRUE(list) << "missing " << dir << "/expected.txt";
    int files = 0;
    int largest = 0;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string kind, name;
        std::int32_t width = 0, height = 0;
        if (!(fields >> kind >> name >> width >> height) || kind != "file") {
            continue;
        }
        SCOPED_TRACE(name);
        ++files;
        Bitmap bm = Bitmap::FromFile(dir + "/" + name);
        ASSERT_EQ(bm.Width(), width);
        ASSERT_EQ(bm.Height(), height);
        ASSERT_EQ(bm.PixelFormat(), PixelFormat::Format24bppRgb);
        const std::vector<std::uint8_t> ours =
            kivo::testing::Pixels(bm, PixelFormat::Format24bppRgb);
        const std::vector<std::uint8_t> pillow =
            ReadAll(dir + "/" + name.substr(0, name.size() - 4) + ".rgb");
        ASSERT_EQ(ours.size(), pillow.size());
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Ours are blue, green, red; Pillow's red, green, blue.
            const std::size_t j = i - i % 3 + (2 - i % 3);
            worst = std::max(worst, std::abs(int{ours[i]} - int{pillow[j]}));
        }
        EXPECT_LE(worst, kTolerance);
        largest = std::max(largest, worst);
    }
    EXPECT_GE(files, 30);
    RecordProperty("LargestDifference", largest);
}

} // namespace
} // namespace kivo
