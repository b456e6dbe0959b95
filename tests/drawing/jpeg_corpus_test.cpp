// Every file of the generated JPEG corpus (make_jpeg_corpus.py, written at
// build time with Pillow: baseline at each subsampling, progressive,
// greyscale, CMYK, restart markers, arithmetic coding, the eight EXIF
// orientations) decodes to Pillow's pixels within this platform's tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/JpegMarkers.hpp"
#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"

namespace kivo {
namespace {

// How far a decode may be from Pillow's (libjpeg-turbo, accurate integer
// DCT, smooth chroma upsampling): the largest difference of one sample, and
// the mean over all samples, for files that store chroma at full resolution
// (grey, 4:4:4, CMYK) and for those that subsample it.
struct Tolerance {
    int full;
    int subsampled;
    double subsampledMean;
};

#if defined(_WIN32)
// The Windows Imaging Component decodes with the same DCT arithmetic (within a
// step) but upsamples chroma its own way (Wine's WIC through IJG libjpeg 9:
// scaled DCTs, not the triangle filter), so where colour changes sharply
// between 2x2 pixels the samples differ a lot. Measured under Wine 8: at most
// 8 on the photograph (0.5 on average), 62 on the chart's thin lines (5.1 on
// average); a swapped channel or a wrong turn is tens on average.
constexpr Tolerance kTolerance{1, 64, 8.0};
#else
// The same library as Pillow's: exact today, one step either way allowed for
// a libjpeg-turbo built with another DCT.
constexpr Tolerance kTolerance{1, 1, 0.1};
#endif

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// True when the file's colour components are not all sampled alike.
bool Subsampled(const std::vector<std::uint8_t>& bytes) {
    detail::JpegInfo info;
    if (!detail::ReadJpegInfo(bytes, info).empty() || info.components != 3) {
        return false;
    }
    return info.component[0].h != info.component[1].h || info.component[0].v != info.component[1].v;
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
        const std::vector<std::uint8_t> bytes = ReadAll(dir + "/" + name);
        Bitmap bm = Bitmap::FromMemory(bytes);
        ASSERT_EQ(bm.Width(), width);
        ASSERT_EQ(bm.Height(), height);
        ASSERT_EQ(bm.PixelFormat(), PixelFormat::Format24bppRgb);
        const std::vector<std::uint8_t> ours =
            kivo::testing::Pixels(bm, PixelFormat::Format24bppRgb);
        const std::vector<std::uint8_t> pillow =
            ReadAll(dir + "/" + name.substr(0, name.size() - 4) + ".rgb");
        ASSERT_EQ(ours.size(), pillow.size());
        int worst = 0;
        double total = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Ours are blue, green, red; Pillow's red, green, blue.
            const std::size_t j = i - i % 3 + (2 - i % 3);
            const int difference = std::abs(int{ours[i]} - int{pillow[j]});
            worst = std::max(worst, difference);
            total += difference;
        }
        const double mean = total / static_cast<double>(ours.size());
        if (Subsampled(bytes)) {
            EXPECT_LE(worst, kTolerance.subsampled);
            EXPECT_LE(mean, kTolerance.subsampledMean);
        } else {
            EXPECT_LE(worst, kTolerance.full);
        }
        largest = std::max(largest, worst);
        // Cut anywhere (in a later scan, between scans, in the last byte of
        // the end marker), the file is refused, whatever its coding.
        for (const std::size_t cut : {bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1}) {
            const std::vector<std::uint8_t> part(bytes.begin(),
                                                 bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_THROW(Bitmap::FromMemory(part), std::runtime_error) << "cut at " << cut;
        }
        RecordProperty(name,
                       std::to_string(worst) + " at most, " + std::to_string(mean) + " on average");
    }
    EXPECT_GE(files, 30);
    RecordProperty("LargestDifference", largest);
}

} // namespace
} // namespace kivo
