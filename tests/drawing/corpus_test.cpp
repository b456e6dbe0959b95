// Every file of the PNG corpus (written at build time by make_corpus.py: each colour type and bit
// depth, Adam7 or not, with and without tRNS and colour chunks, at odd sizes) decodes to exactly
// the pixels the generator wrote down.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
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

} // namespace
} // namespace kivo
