// Textures on a real context: names, bindings, uploads.
#include <cstring>
#include <vector>

#include "GLTest.hpp"

using kivo::GL;

namespace {

// Creates textures, a renderbuffer and a framebuffer through the GL wrappers and confirms the
// effects by reading bindings, parameters and texels back from the real context. Level0() reads
// whichever 2D texture is bound, so a test binds one before asking for its contents. The first
// test expects binding 0 without setting it, so it needs a context with no texture bound.
class Textures : public kivo::testing::GLTest {};

// Four bytes a texel make each row a multiple of 4, so the default pack alignment adds no padding
// and the vector is filled exactly, for example 64 bytes for 4 x 4. The given size must match the
// bound texture.
std::vector<std::uint8_t> Level0(int width, int height) {
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width * height * 4));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

TEST_F(Textures, CreateTextureGivesAFreshNameAndBindsNothing) {
    const std::uint32_t first = GL::CreateTexture();
    const std::uint32_t second = GL::CreateTexture();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(Textures, BindTextureOfOneNameBindsTexture2D) {
    const std::uint32_t texture = GL::CreateTexture();
    GL::BindTexture(texture);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(texture));
    GL::BindTexture(GL::TEXTURE_2D, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(Textures, TexImageWithoutPixelsThenTexSubImageEqualsTexImageWithThem) {
    constexpr int kSize = 4;
    std::vector<std::uint32_t> pixels(kSize * kSize); // RGBA, one element a pixel
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Gives each pixel its own colour with full alpha. The largest product, 15 * 0x010203 =
        // 0x0F1E2D, stays below the alpha byte.
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
    }
    GL::BindTexture(GL::CreateTexture());
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, kSize, kSize, 0, GL::RGBA, GL::UNSIGNED_BYTE,
                   pixels);
    const auto direct = Level0(kSize, kSize);

    GL::BindTexture(GL::CreateTexture());
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, kSize, kSize, 0, GL::RGBA, GL::UNSIGNED_BYTE);
    // This overload takes no target and no level; the comparison below shows that it fills level 0
    // of the bound 2D texture.
    GL::TexSubImage2D(0, 0, kSize, kSize, GL::RGBA, GL::UNSIGNED_BYTE, pixels);
    EXPECT_EQ(Level0(kSize, kSize), direct);
    EXPECT_EQ(std::memcmp(direct.data(), pixels.data(), direct.size()), 0);

    // A 2 x 1 patch at (1, 2).
    const std::array<std::uint8_t, 8> patch = {1, 2, 3, 4, 5, 6, 7, 8};
    GL::TexSubImage2D(1, 2, 2, 1, GL::RGBA, GL::UNSIGNED_BYTE, patch);
    const auto patched = Level0(kSize, kSize);
    // Row 2, column 1 of a texture 4 wide is texel 9, which starts at byte 36. Texel 0 is checked
    // next to show that the patch left it alone.
    EXPECT_EQ(std::memcmp(&patched[(2 * kSize + 1) * 4], patch.data(), 8), 0);
    EXPECT_EQ(patched[0], direct[0]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, TexParameteriAndTheSignedConstants) {
    GL::BindTexture(GL::CreateTexture());
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::NEAREST);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_S, GL::REPEAT);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
}

TEST_F(Textures, ActiveTextureSelectsTheUnit) {
    GL::ActiveTexture(GL::TEXTURE0 + 2);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE2);
}

TEST_F(Textures, FramebufferWithTextureAndRenderbufferAttachments) {
    const std::uint32_t texture = GL::CreateTexture();
    GL::BindTexture(texture);
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 8, 8, 0, GL::RGBA, GL::UNSIGNED_BYTE);
    const std::uint32_t depth = GL::CreateRenderbuffer();
    GL::BindRenderbuffer(GL::RENDERBUFFER, depth);
    // The depth storage has the same 8 x 8 size as the colour texture.
    GL::RenderbufferStorage(GL::RENDERBUFFER, GL::DEPTH_COMPONENT16, 8, 8);
    const std::uint32_t framebuffer = GL::CreateFramebuffer();
    GL::BindFramebufferEXT(GL::FRAMEBUFFER, framebuffer);
    GL::FramebufferTexture2DEXT(GL::FRAMEBUFFER, GL::COLOR_ATTACHMENT0, GL::TEXTURE_2D, texture, 0);
    GL::FramebufferRenderbuffer(GL::FRAMEBUFFER, GL::DEPTH_ATTACHMENT, GL::RENDERBUFFER, depth);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GL::Viewport(0, 0, 8, 8);
    GL::ClearColor(1, 0, 1, 1);
    GL::Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT);
    GL::Finish();
    EXPECT_EQ(Pixel(3, 3), (std::array<std::uint8_t, 4>{255, 0, 255, 255}));
    GL::BindFramebufferEXT(GL::FRAMEBUFFER, 0);
    // The texture is still bound, so this reads the red byte that the clear wrote through the
    // framebuffer.
    EXPECT_EQ(Level0(8, 8)[0], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
