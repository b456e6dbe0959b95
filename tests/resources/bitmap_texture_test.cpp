/*
 * Uploads bitmaps of 24 and 32 bits per pixel into textures of a live OpenGL context and compares
 * what arrives there with what the bitmaps hold. The usual path is to bind a texture, fill a
 * bitmap, hand it to KIVO, read the texels back and set them against the bitmap's own pixels. An
 * upload needs the bitmap's lock for itself, so many tests also look at the lock state afterwards,
 * on success, on an OpenGL error and on an exception. The last test leaves bitmaps aside and reads
 * back the filters of the bound texture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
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
using testing::Texels;

class BitmapTexture : public testing::HeadlessTest {};

TEST_F(BitmapTexture, RedTopLeftPixelBecomesTexelZeroWithoutFlip) {
    BoundTexture();
    Bitmap bm = Numbered(4, 3, PF::Format32bppArgb);
    // Locking a 1 by 1 rectangle makes Scan0 the top-left pixel, so the copy below fills just that
    // pixel and the other eleven keep their numbered bytes. A pixel lies in memory as blue, green,
    // red, alpha, which makes 00 00 FF FF red 255 with alpha 255.
    BitmapData d = bm.LockBits({0, 0, 1, 1}, ImageLockMode::WriteOnly, PF::Format32bppArgb);
    std::memcpy(d.Scan0, "\x00\x00\xFF\xFF", 4); // opaque red
    bm.UnlockBits(d);

    KIVO::TexImage2D(bm);
    EXPECT_FALSE(bm.IsLocked());
    const std::vector<std::uint8_t> texels = Texels();
    // This check is fatal because the next one takes an iterator four bytes into the vector, which
    // an empty read-back would not have.
    ASSERT_EQ(texels.size(), 4u * 3 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(texels.begin(), texels.begin() + 4),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
    // Every row in memory order: the top row is texture row 0.
    EXPECT_EQ(texels, Pixels(bm, PF::Format32bppArgb));
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_RGBA);
}

TEST_F(BitmapTexture, EveryFourByteFormatUploadsItsBytesAsTheyAre) {
    for (PF format : {PF::Format32bppArgb, PF::Format32bppPArgb, PF::Format32bppRgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        BoundTexture();
        Bitmap bm = Numbered(5, 4, format);
        KIVO::TexImage2D(bm);
        // The expected bytes are read in the bitmap's own format, so no conversion can hide a
        // change to the fourth byte, even in the format without alpha.
        EXPECT_EQ(Texels(), Pixels(bm, format));
    }
}

TEST_F(BitmapTexture, TwentyFourBitBitmapGivesTheTexelsOfItsThirtyTwoBitTwin) {
    // Widths around the 16-pixel steps of the conversion, odd ones with row padding.
    for (std::int32_t width : {1, 3, 15, 16, 17, 33}) {
        SCOPED_TRACE(width);
        Bitmap rgb = Numbered(width, 3, PF::Format24bppRgb, width);
        Bitmap twin(width, 3, PF::Format32bppArgb);
        const std::vector<std::uint8_t> opaque = Pixels(rgb, PF::Format32bppArgb);
        BitmapData d =
            twin.LockBits({0, 0, width, 3}, ImageLockMode::WriteOnly, PF::Format32bppArgb);
        // One copy fills all three rows because rows of 32-bit pixels need no padding: width 3
        // gives 12 bytes a row, 36 in all.
        std::memcpy(d.Scan0, opaque.data(), opaque.size());
        twin.UnlockBits(d);

        BoundTexture();
        KIVO::TexImage2D(rgb);
        EXPECT_FALSE(rgb.IsLocked());
        const std::vector<std::uint8_t> fromRgb = Texels();
        BoundTexture();
        KIVO::TexImage2D(twin);
        EXPECT_EQ(fromRgb, Texels());
        // Two textures with the same wrong alpha would still compare equal, so the first texel's
        // alpha is also held to a fixed value.
        EXPECT_EQ(fromRgb[3], 255);
    }
}

TEST_F(BitmapTexture, SubImageReplacesExactlyItsRegion) {
    BoundTexture();
    Bitmap base = Numbered(8, 6, PF::Format32bppArgb, 100);
    KIVO::TexImage2D(base);
    const std::vector<std::uint8_t> before = Texels();

    for (PF format : {PF::Format32bppArgb, PF::Format24bppRgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Each pass starts from the base again, so texels changed by the first patch cannot be
        // mistaken for the work of the second.
        KIVO::TexImage2D(base);
        Bitmap patch = Numbered(3, 2, format, 7);
        const std::vector<std::uint8_t> patchTexels = Pixels(patch, PF::Format32bppArgb);
        KIVO::TexSubImage2D(4, 3, patch);
        EXPECT_FALSE(patch.IsLocked());

        const std::vector<std::uint8_t> after = Texels();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The 3 by 2 patch at (4, 3) covers x from 4 to 6 and y from 3 to 4. Texel (5, 4)
                // starts at byte (4 * 8 + 5) * 4 = 148 of the texture and at byte (1 * 3 + 1) * 4
                // = 16 of the patch.
                const bool inside = x >= 4 && x < 7 && y >= 3 && y < 5;
                for (int c = 0; c < 4; ++c) {
                    const std::size_t i = static_cast<std::size_t>((y * 8 + x) * 4 + c);
                    const std::uint8_t want =
                        inside
                            ? patchTexels[static_cast<std::size_t>(((y - 3) * 3 + x - 4) * 4 + c)]
                            : before[i];
                    ASSERT_EQ(after[i], want) << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

TEST_F(BitmapTexture, SubImageOutsideTheTextureLeavesItUnchangedAndTheBitmapUnlocked) {
    BoundTexture();
    Bitmap base = Numbered(8, 6, PF::Format32bppArgb);
    KIVO::TexImage2D(base);
    const std::vector<std::uint8_t> before = Texels();
    Bitmap patch = Numbered(3, 2, PF::Format32bppArgb, 50);
    // On the 8 by 6 texture the 3 by 2 patch ends at column 9 in the first case and at row 7 in
    // the second, starts left of the texture in the third and lies wholly outside in the last.
    for (auto [x, y] : {std::pair{6, 0}, std::pair{0, 5}, std::pair{-1, 0}, std::pair{8, 6}}) {
        KIVO::TexSubImage2D(x, y, patch);
        // Reading the error also clears it, so the next offset is judged by its own error.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
        EXPECT_FALSE(patch.IsLocked());
        EXPECT_EQ(Texels(), before);
    }
}

TEST_F(BitmapTexture, LockedBitmapIsRefusedAndNothingIsUploaded) {
    BoundTexture();
    Bitmap bm = Numbered(2, 2, PF::Format32bppArgb);
    const BitmapData held = KIVO::LockBits(bm);
    EXPECT_EQ(held.Width, 2);
    EXPECT_EQ(held.Height, 2);
    EXPECT_EQ(held.PixelFormat, PF::Format32bppArgb);
    EXPECT_THROW(KIVO::LockBits(bm), std::logic_error);
    EXPECT_THROW(KIVO::TexImage2D(bm), std::logic_error);
    EXPECT_THROW(KIVO::TexSubImage2D(0, 0, bm), std::logic_error);
    // The bound texture has no image yet, so its width is 0 unless a refused upload got through.
    // Starting from -1 keeps a query that wrote nothing from passing.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    // The caller's lock is still the one held, and it ends as usual.
    EXPECT_TRUE(bm.IsLocked());
    bm.UnlockBits(held);
    KIVO::TexImage2D(bm);
    EXPECT_FALSE(bm.IsLocked());
    EXPECT_EQ(Texels(), Pixels(bm, PF::Format32bppArgb));
}

// A caller's pixel-store settings and a bound pixel buffer would make OpenGL
// read elsewhere than the bitmap; the upload still reads exactly the bitmap's
// pixels, and every setting is as the caller left it afterwards.
TEST_F(BitmapTexture, UploadIgnoresAndKeepsTheCallersUnpackState) {
    BoundTexture();
    const GLuint unpack = testing::SetCallersPixelStore(true);

    Bitmap bm = Numbered(5, 3, PF::Format32bppArgb);
    KIVO::TexImage2D(bm);
    Bitmap patch = Numbered(1, 2, PF::Format24bppRgb, 9);
    KIVO::TexSubImage2D(1, 1, patch);

    std::vector<std::uint8_t> want = Pixels(bm, PF::Format32bppArgb);
    const std::vector<std::uint8_t> p = Pixels(patch, PF::Format32bppArgb);
    // The patch is one texel wide and two high, so its two rows land at (1, 1) and (1, 2), which
    // are texels 6 and 11, or bytes 24 and 44, of the five-wide image.
    std::copy(p.begin(), p.begin() + 4, want.begin() + (1 * 5 + 1) * 4);
    std::copy(p.begin() + 4, p.end(), want.begin() + (2 * 5 + 1) * 4);
    EXPECT_EQ(Texels(), want);
    testing::ExpectCallersPixelStore(true, unpack);
}

// Unbinding a bound pixel buffer needs the glBindBuffer entry point; without
// it the upload throws, and the bitmap is unlocked all the same.
TEST_F(BitmapTexture, BitmapIsUnlockedWhenTheUploadThrows) {
    BoundTexture();
    GLuint unpack = 0;
    glGenBuffers(1, &unpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    // The pointer is cleared only after the pixel buffer is bound. It is shared by all code that
    // calls through GL, so it has to be put back at the end; the checks in between are non-fatal,
    // so a failed one does not skip that.
    const auto saved = GL::glBindBuffer;
    GL::glBindBuffer = nullptr;
    Bitmap bm = Numbered(2, 2, PF::Format24bppRgb);
    EXPECT_THROW(KIVO::TexImage2D(bm), MissingEntryPoint);
    EXPECT_FALSE(bm.IsLocked());
    EXPECT_THROW(KIVO::TexSubImage2D(0, 0, bm), MissingEntryPoint);
    EXPECT_FALSE(bm.IsLocked());
    GL::glBindBuffer = saved;
}

TEST_F(BitmapTexture, FilterSetsMinificationThenMagnification) {
    BoundTexture();
    KIVO::TexParameterFilter(GL::NEAREST);
    GLint min = 0, mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, GL_NEAREST);
    EXPECT_EQ(mag, GL_NEAREST);

    // A mipmap filter is a minification filter only: OpenGL refuses the second call.
    KIVO::TexParameterFilter(GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    // A refused call changes no state: minification has the new filter while magnification keeps
    // the one from the first call.
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(mag, GL_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

} // namespace
} // namespace kivo
