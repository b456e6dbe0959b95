// Textures both ways: ReadTexture gives a level back as a bitmap (in
// ReadPixels' row order, or as uploaded), and the TexImage2D form with options
// chooses the level, sRGB or a sized internal format, and generates mipmaps.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TextureReadback.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo {
namespace {

using PF = PixelFormat;
using testing::BoundTexture;
using testing::Numbered;
using testing::Pixels;

class TextureBothWays : public testing::HeadlessTest {};

std::vector<std::uint8_t> Flipped(const std::vector<std::uint8_t>& rows, std::size_t rowBytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = rows.size(); at >= rowBytes; at -= rowBytes) {
        out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(at - rowBytes),
                   rows.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return out;
}

std::string InvalidArgumentOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(no std::invalid_argument)";
}

TEST_F(TextureBothWays, AnUploadedBitmapReadsBackInEitherRowOrder) {
    const GLuint texture = BoundTexture();
    Bitmap original = Numbered(5, 4, PF::Format32bppArgb);
    KIVO::TexImage2D(original);
    // The caller's binding and pixel-store state stay as they were.
    const GLuint other = BoundTexture();
    const GLuint buffer = testing::SetCallersPixelStore(false);

    Bitmap asUploaded = KIVO::ReadTexture(texture, 0, TextureRows::LikeTexImage2D);
    Bitmap likeReadPixels = KIVO::ReadTexture(texture);
    EXPECT_EQ(asUploaded.PixelFormat(), PF::Format32bppArgb);
    EXPECT_EQ(Pixels(asUploaded, PF::Format32bppArgb), Pixels(original, PF::Format32bppArgb));
    EXPECT_EQ(Pixels(likeReadPixels, PF::Format32bppArgb),
              Flipped(Pixels(original, PF::Format32bppArgb), 5 * 4));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other);
    testing::ExpectCallersPixelStore(false, buffer);
}

// A texture drawn into through a framebuffer reads as ReadPixels reads that
// framebuffer: the same bitmap, top row first.
TEST_F(TextureBothWays, ARenderedTextureReadsLikeReadPixels) {
    const GLuint texture = BoundTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 6, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    GL::GenFramebuffers(1, &framebuffer);
    GL::BindFramebuffer(GL::FRAMEBUFFER, framebuffer);
    GL::FramebufferTexture2D(GL::FRAMEBUFFER, GL::COLOR_ATTACHMENT0, GL::TEXTURE_2D, texture, 0);
    ASSERT_EQ(GL::CheckFramebufferStatus(GL::FRAMEBUFFER), GL::FRAMEBUFFER_COMPLETE);
    glViewport(0, 0, 8, 6);
    glClearColor(0, 0, 1, 1); // blue below
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 4, 8, 2); // red on the top two rows, green in the top-left corner
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 5, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Bitmap shot = KIVO::ReadPixels(0, 0, 8, 6);
    Bitmap read = KIVO::ReadTexture(texture);
    EXPECT_EQ(Pixels(read, PF::Format32bppArgb), Pixels(shot, PF::Format32bppArgb));
    const std::vector<std::uint8_t> pixels = Pixels(read, PF::Format32bppArgb);
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 8),
              (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 0, 255, 255})); // green, red
    GL::BindFramebuffer(GL::FRAMEBUFFER, 0);
    GL::DeleteFramebuffers(1, &framebuffer);
}

TEST_F(TextureBothWays, ReadTextureRefusesWhatIsNotALevelOfA2DTexture) {
    const GLuint texture = BoundTexture();
    Bitmap original = Numbered(4, 4, PF::Format32bppArgb);
    KIVO::TexImage2D(original);
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    GLuint unbound = 0;
    glGenTextures(1, &unbound);
    glBindTexture(GL_TEXTURE_2D, texture);
    struct Case {
        GLuint texture;
        std::int32_t level;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, "texture 0 is not a texture"},
        {unbound, 0, "texture " + std::to_string(unbound) + " is not a texture"},
        {cube, 0, "texture " + std::to_string(cube) + " is not a 2D texture"},
        {texture, 3, "texture " + std::to_string(texture) + " has no level 3"},
        {texture, -1, "the level -1 is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string what = InvalidArgumentOf([&] { KIVO::ReadTexture(c.texture, c.level); });
        EXPECT_EQ(what, "KIVO::ReadTexture(): " + c.expected);
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);

    ASSERT_TRUE(GL::MakeCurrent());
    EXPECT_THROW(KIVO::ReadTexture(texture), std::logic_error);
    ASSERT_NE(GL::MakeCurrent(Window().Handle()), 0);
}

TEST_F(TextureBothWays, OptionsChooseTheInternalFormatAndTheLevel) {
    struct Case {
        const char* name;
        TextureOptions options;
        GLint internal;
    };
    const Case cases[] = {
        {"defaults", {}, GL_RGBA8},
        {"srgb", {0, true, 0, false}, GL_SRGB8_ALPHA8},
        {"sized", {0, false, GL::RGBA16, false}, GL_RGBA16},
        {"level 2", {2, false, 0, false}, GL_RGBA8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint texture = BoundTexture();
        Bitmap original = Numbered(6, 3, PF::Format32bppArgb);
        KIVO::TexImage2D(original, c.options);
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.options.level, GL_TEXTURE_INTERNAL_FORMAT,
                                 &internal);
        EXPECT_EQ(internal, c.internal);
        // Stored as sent: sRGB texels read back as they were encoded.
        Bitmap back = KIVO::ReadTexture(texture, c.options.level, TextureRows::LikeTexImage2D);
        EXPECT_EQ(Pixels(back, PF::Format32bppArgb), Pixels(original, PF::Format32bppArgb));
        EXPECT_FALSE(original.IsLocked());
    }

    const GLuint texture = BoundTexture();
    Bitmap original = Numbered(2, 2, PF::Format32bppArgb);
    EXPECT_EQ(InvalidArgumentOf([&] {
                  KIVO::TexImage2D(original, TextureOptions{0, true, GL::RGBA8, false});
              }),
              "KIVO::TexImage2D(): give srgb or an internalFormat, not both");
    EXPECT_EQ(InvalidArgumentOf([&] { KIVO::TexImage2D(original, TextureOptions{-1}); }),
              "KIVO::TexImage2D(): the level -1 is negative");
    EXPECT_FALSE(original.IsLocked());
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0) << "a refused upload reached texture " << texture;
}

// Mipmaps are generated from the upload down to 1 x 1: a bitmap whose left
// half is black and right half white averages to grey at the last level.
TEST_F(TextureBothWays, MipmapsAreGeneratedAfterTheUpload) {
    const GLuint texture = BoundTexture();
    Bitmap bm(8, 8, PF::Format32bppArgb);
    const BitmapData d = bm.LockBits({0, 0, 8, 8}, ImageLockMode::WriteOnly, PF::Format32bppArgb);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            auto* p = static_cast<std::uint8_t*>(d.Scan0) + y * d.Stride + 4 * x;
            p[0] = p[1] = p[2] = x < 4 ? 0 : 254;
            p[3] = 255;
        }
    }
    bm.UnlockBits(d);
    KIVO::TexImage2D(bm, TextureOptions{0, false, 0, true});
    Bitmap last = KIVO::ReadTexture(texture, 3);
    ASSERT_EQ(last.Width(), 1);
    ASSERT_EQ(last.Height(), 1);
    const std::vector<std::uint8_t> grey = Pixels(last, PF::Format32bppArgb);
    EXPECT_NEAR(grey[0], 127, 1);
    EXPECT_EQ(grey[3], 255);
    EXPECT_THROW(KIVO::ReadTexture(texture, 4), std::invalid_argument);

    // Without the option, level 1 stays empty.
    const GLuint plain = BoundTexture();
    KIVO::TexImage2D(bm, TextureOptions{});
    EXPECT_THROW(KIVO::ReadTexture(plain, 1), std::invalid_argument);
}

} // namespace
} // namespace kivo
