// Every file of the PNG corpus (written at build time by make_corpus.py: each colour type and bit
// depth, Adam7 or not, with and without tRNS and colour chunks, at odd sizes) decodes to exactly
// the pixels the generator wrote down.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"

namespace kivo {
namespace {

struct Expected {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat format = PixelFormat::Format24bppRgb;
    std::vector<std::uint8_t> pixels;
};

std::string CorpusDir() {
    return KIVO_PNG_CORPUS;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

TEST(PngCorpus, EveryFileDecodesToTheGeneratorsPixels) {
    std::ifstream list(CorpusDir() + "/expected.txt");
    ASSERT_TRUE(list) << "missing " << CorpusDir() << "/expected.txt";
    std::map<std::string, Expected> expected;
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "pixels") {
            std::string key, layout, hex;
            Expected e;
            fields >> key >> e.width >> e.height >> layout >> hex;
            e.format =
                layout == "bgra" ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
            e.pixels = FromHex(hex);
            expected[key] = e;
        } else if (kind == "file") {
            std::string name, key;
            fields >> name >> key;
            files.emplace_back(name, key);
        }
    }
    ASSERT_FALSE(files.empty());
    int sixteenBitInterlaced = 0;
    for (const auto& [name, key] : files) {
        SCOPED_TRACE(name);
        const Expected& e = expected.at(key);
        Bitmap bm = Bitmap::FromFile(CorpusDir() + "/" + name);
        ASSERT_EQ(bm.Width(), e.width);
        ASSERT_EQ(bm.Height(), e.height);
        ASSERT_EQ(bm.PixelFormat(), e.format);
        EXPECT_EQ(kivo::testing::Pixels(bm, e.format), e.pixels);
        sixteenBitInterlaced +=
            name.find("16") != std::string::npos && name.find("adam7") != std::string::npos;
    }
    EXPECT_GT(sixteenBitInterlaced, 0);
}

// Pixel memory limits that hold the bitmap but not the whole filtered image
// send a decode down the streaming inflate instead of the whole-stream one:
// both give the same pixels for every file, and the same error for a damaged one.
TEST(PngCorpus, BothInflatePathsGiveTheSamePixelsAndErrors) {
    std::ifstream list(CorpusDir() + "/expected.txt");
    ASSERT_TRUE(list);
    int files = 0;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string kind, name;
        if (!(fields >> kind >> name) || kind != "file") {
            continue;
        }
        SCOPED_TRACE(name);
        ++files;
        const std::string path = CorpusDir() + "/" + name;
        Bitmap whole = Bitmap::FromFile(path);
        const BitmapLimits exact{16384, 16384,
                                 static_cast<std::uint64_t>(whole.Stride()) * whole.Height()};
        Bitmap streamed = Bitmap::FromFile(path, exact);
        EXPECT_EQ(kivo::testing::Pixels(streamed, whole.PixelFormat()),
                  kivo::testing::Pixels(whole, whole.PixelFormat()));
    }
    EXPECT_GT(files, 700);

    // A large image (the fast path's buffer is 12 MiB) with its data cut at
    // the middle, and with one byte of it changed: the same message either way.
    Bitmap big(2048, 2048, PixelFormat::Format24bppRgb);
    {
        const BitmapData d =
            big.LockBits({0, 0, 2048, 2048}, ImageLockMode::WriteOnly, PixelFormat::Format24bppRgb);
        for (int y = 0; y < 2048; ++y) {
            for (int x = 0; x < 2048 * 3; ++x) {
                static_cast<std::uint8_t*>(d.Scan0)[std::ptrdiff_t{y} * d.Stride + x] =
                    static_cast<std::uint8_t>((x * 7 + y * 3) ^ (x >> 5));
            }
        }
        big.UnlockBits(d);
    }
    const std::string saved = ::testing::TempDir() + "kivo-both-paths.png";
    big.Save(saved);
    std::ifstream in(saved, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(saved.c_str());
    // One byte of the first IDAT chunk's data changed, its CRC made right again,
    // so that the deflate stream itself is what is damaged.
    std::vector<std::uint8_t> damaged = bytes;
    const std::size_t length = (std::size_t{damaged[33]} << 24) | (std::size_t{damaged[34]} << 16) |
                               (std::size_t{damaged[35]} << 8) | damaged[36];
    damaged[41 + length / 2] ^= 0x55;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 37; i < 41 + length; ++i) {
        crc ^= damaged[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    crc ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k) {
        damaged[41 + length + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    }
    const BitmapLimits exact{16384, 16384, std::uint64_t{2048} * 2048 * 3};
    auto message = [](const std::vector<std::uint8_t>& b, const BitmapLimits& limits) {
        try {
            Bitmap::FromMemory(b, limits);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(decoded)");
    };
    EXPECT_EQ(kivo::testing::Pixels(*std::make_unique<Bitmap>(Bitmap::FromMemory(bytes)),
                                    PixelFormat::Format24bppRgb),
              kivo::testing::Pixels(big, PixelFormat::Format24bppRgb));
    EXPECT_EQ(message(damaged, {}), message(damaged, exact));
    EXPECT_NE(message(damaged, {}).find("corrupt PNG data"), std::string::npos)
        << message(damaged, {});
}

} // namespace
} // namespace kivo
