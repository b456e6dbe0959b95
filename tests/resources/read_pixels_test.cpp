#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "TextureReadback.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo {
namespace {

using PF = PixelFormat;
using testing::Pixels;

class ReadPixels : public testing::HeadlessTest {};

std::vector<std::uint8_t> Repeat(std::vector<std::uint8_t> pixel, std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

// Blue above, red in the bottom 16 rows of the 64 x 64 window (OpenGL's y up).
void ClearBlueOverRed() {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 16);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(ReadPixels, GivesTheClearColourTopRowFirst) {
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Bitmap green = KIVO::ReadPixels(0, 0, 64, 64);
    EXPECT_EQ(green.PixelFormat(), PF::Format32bppArgb);
    EXPECT_EQ(green.Width(), 64);
    EXPECT_EQ(green.Height(), 64);
    EXPECT_FALSE(green.IsLocked());
    EXPECT_EQ(Pixels(green, PF::Format32bppArgb), Repeat({0, 255, 0, 255}, 64 * 64));

    ClearBlueOverRed();
    Bitmap shot = KIVO::ReadPixels(0, 0, 64, 64);
    const std::vector<std::uint8_t> px = Pixels(shot, PF::Format32bppArgb);
    const std::vector<std::uint8_t> blueRows = Repeat({255, 0, 0, 255}, 64 * 48);
    const std::vector<std::uint8_t> redRows = Repeat({0, 0, 255, 255}, 64 * 16);
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin(), px.begin() + blueRows.size()), blueRows);
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin() + blueRows.size(), px.end()), redRows);
}

TEST_F(ReadPixels, ReadsTheRegionItIsGiven) {
    ClearBlueOverRed();
    // Rows 13 to 18 from the bottom: 3 blue rows on top of 3 red ones.
    Bitmap region = KIVO::ReadPixels(5, 13, 7, 6);
    EXPECT_EQ(region.Width(), 7);
    EXPECT_EQ(region.Height(), 6);
    const std::vector<std::uint8_t> px = Pixels(region, PF::Format32bppArgb);
    std::vector<std::uint8_t> want = Repeat({255, 0, 0, 255}, 7 * 3);
    const std::vector<std::uint8_t> red = Repeat({0, 0, 255, 255}, 7 * 3);
    want.insert(want.end(), red.begin(), red.end());
    EXPECT_EQ(px, want);

    EXPECT_THROW(KIVO::ReadPixels(0, 0, 0, 4), std::invalid_argument);
    EXPECT_THROW(KIVO::ReadPixels(0, 0, 4, -1), std::invalid_argument);
    EXPECT_THROW(KIVO::ReadPixels(0, 0, 16385, 1), std::length_error);
}

// The caller's pack settings and a bound pixel-pack buffer would send the
// pixels elsewhere (or past the bitmap); they are set aside and kept.
TEST_F(ReadPixels, IgnoresAndKeepsTheCallersPackState) {
    ClearBlueOverRed();
    const GLuint pack = testing::SetCallersPixelStore(false);

    Bitmap shot = KIVO::ReadPixels(0, 14, 3, 4);
    std::vector<std::uint8_t> want = Repeat({255, 0, 0, 255}, 3 * 2);
    const std::vector<std::uint8_t> red = Repeat({0, 0, 255, 255}, 3 * 2);
    want.insert(want.end(), red.begin(), red.end());
    EXPECT_EQ(Pixels(shot, PF::Format32bppArgb), want);
    testing::ExpectCallersPixelStore(false, pack);
}

TEST_F(ReadPixels, ScreenshotSurvivesAPngRoundTrip) {
    ClearBlueOverRed();
    Bitmap shot = KIVO::ReadPixels(0, 0, 64, 64);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kivo-screenshot-" + std::to_string(::getpid()) + ".png");
    shot.Save(path);
    Bitmap loaded = Bitmap::FromFile(path);
    std::filesystem::remove(path);
    EXPECT_EQ(Pixels(loaded, PF::Format32bppArgb), Pixels(shot, PF::Format32bppArgb));
}

TEST_F(ReadPixels, WithNoContextCurrentIsALogicErrorNotZeros) {
    ASSERT_TRUE(GL::MakeCurrent());
    try {
        KIVO::ReadPixels(0, 0, 4, 4);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "KIVO::ReadPixels(): no OpenGL context is current on this thread");
    }
    ASSERT_NE(GL::MakeCurrent(Window().Handle()), 0);
    EXPECT_NO_THROW(KIVO::ReadPixels(0, 0, 4, 4));
}

} // namespace
} // namespace kivo
