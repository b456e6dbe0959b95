// The byte count of an image in client memory, checked against Mesa's own
// bounds check: with a pixel-unpack buffer of exactly that many bytes the
// upload is accepted, with one byte less it is refused.
#include "GLTest.hpp"
#include "gl/PixelLayout.hpp"

using kivo::detail::UnpackedImageSize;
using kivo::detail::UnpackState;

namespace {

class PixelLayout : public kivo::testing::GLTest {};

// One upload to try: the texture's internal format, the format and type of the client pixels, the
// size, and the pixel-store settings that decide where rows start.
struct Layout {
    GLenum internal, format, type;
    int width, height;
    UnpackState unpack;
};

// Uploads an image from a pixel-unpack buffer of the given size and returns the error OpenGL
// recorded. Only the size of the buffer matters, so it is left without contents. All four unpack
// settings are set on each call, so nothing carries over from the layout before.
GLenum Upload(const Layout& l, std::uint64_t bufferBytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bufferBytes), nullptr,
                 GL_STATIC_DRAW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, l.unpack.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, l.unpack.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, l.unpack.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, l.unpack.skipPixels);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With a buffer bound to GL_PIXEL_UNPACK_BUFFER the last argument is an offset into it, so
    // nullptr means its first byte, not "no data". This is what makes the driver check the bounds.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(l.internal), l.width, l.height, 0, l.format,
                 l.type, nullptr);
    const GLenum error = glGetError();
    glDeleteTextures(1, &texture);
    // Deleting the bound buffer also resets the unpack binding to zero, so later uploads do not
    // read from it.
    glDeleteBuffers(1, &buffer);
    return error;
}

TEST_F(PixelLayout, ExactlyTheBytesMesaReads) {
    // The values are alignment, row length, skipped rows and skipped pixels. A row length of 0
    // means the image's own width. For 5 x 3 RGB bytes, plain pads rows of 15 bytes to 16 but not
    // the last one: 2 * 16 + 15 = 47. tight gives 3 * 15 = 45.
    const UnpackState plain{4, 0, 0, 0};
    const UnpackState tight{1, 0, 0, 0};
    const UnpackState wide{8, 0, 0, 0};
    const UnpackState rows{4, 7, 0, 0};
    // For 5 x 3 RGB bytes rows are padded from 15 to 16. Three skipped rows and two full ones come
    // before the last, which ends after 2 + 5 pixels: 5 * 16 + 7 * 3 = 101.
    const UnpackState skips{2, 0, 3, 2};
    // Here the row length of 9 sets the distance between rows in place of the width. For the 7 x 3
    // GL_RED layout 9 bytes are padded to 16, giving (2 + 2) * 16 + (3 + 7) = 74.
    const UnpackState all{8, 9, 2, 3};
    const Layout layouts[] = {
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 5, 3, plain},
        {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 5, 3, all},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 5, 3, plain},
        {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 5, 3, tight},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 5, 3, wide},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 5, 3, skips},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 7, 3, all},
        {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 3, 4, wide},
        {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 3, 3, rows},
        {GL_LUMINANCE16, GL_LUMINANCE, GL_SHORT, 3, 3, wide},
        {GL_RG32F, GL_RG, GL_FLOAT, 3, 2, skips},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 3, 2, all},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 3, wide},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 3, 3, skips},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 5, 2, rows},
        {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 5, 3, wide},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 3, 3, all},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 3, 3, plain},
        {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 3, 3, skips},
        {GL_RGB32I, GL_RGB_INTEGER, GL_INT, 3, 2, wide},
        {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 3, 2, tight},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 3, 3, rows},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 3, 3, skips},
        {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 3, 3, all},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, all},
    };
    for (const Layout& l : layouts) {
        const auto size = UnpackedImageSize(l.width, l.height, l.format, l.type, l.unpack);
        // The byte count means something only when the format is known and the sum did not
        // overflow, so both are asserted before it is used.
        ASSERT_TRUE(size.known) << std::hex << l.format << " " << l.type;
        ASSERT_FALSE(size.overflow);
        EXPECT_EQ(Upload(l, size.bytes), static_cast<GLenum>(GL_NO_ERROR))
            << std::hex << l.format << " " << l.type << std::dec << " " << size.bytes;
        // Together with the check above this pins the count from both sides: a result too small
        // fails the first upload, and one too large lets this one through.
        EXPECT_EQ(Upload(l, size.bytes - 1), static_cast<GLenum>(GL_INVALID_OPERATION))
            << std::hex << l.format << " " << l.type << std::dec << " " << size.bytes;
    }
}

// Skipped rows and pixels must not count when either dimension is zero, so the settings here are
// deliberately not zero.
TEST_F(PixelLayout, EmptyImagesReadNothing) {
    EXPECT_EQ(UnpackedImageSize(0, 5, GL_RGBA, GL_FLOAT, {8, 9, 2, 3}).bytes, 0u);
    EXPECT_EQ(UnpackedImageSize(5, 0, GL_RGBA, GL_FLOAT, {8, 9, 2, 3}).bytes, 0u);
}

// An unknown format or type is reported through the known flag, so a caller has to test it before
// relying on bytes.
TEST_F(PixelLayout, UnknownFormatOrTypeIsNotSized) {
    EXPECT_FALSE(UnpackedImageSize(4, 4, 0x1234, GL_UNSIGNED_BYTE, {}).known);
    EXPECT_FALSE(UnpackedImageSize(4, 4, GL_RGBA, 0x1234, {}).known);
}

TEST_F(PixelLayout, BitmapsCountBits) {
    // 10 x 3 one-bit pixels: rows of 2 bytes padded to 4, the last row 2 bytes.
    EXPECT_EQ(UnpackedImageSize(10, 3, GL_COLOR_INDEX, GL_BITMAP, {4, 0, 0, 0}).bytes, 10u);
    // Skipping 7 pixels makes the last row reach into a third byte.
    EXPECT_EQ(UnpackedImageSize(10, 3, GL_COLOR_INDEX, GL_BITMAP, {1, 0, 0, 7}).bytes, 7u);

    // Textures take no bitmaps, glBitmap does, and Mesa checks it in whole bytes
    // up to the byte holding bit skip + width: the same count where that bit
    // starts a byte (Mesa's check is one byte short otherwise).
    const std::pair<UnpackState, int> bitmaps[] = {
        {{4, 0, 0, 0}, 16}, {{1, 0, 0, 7}, 9}, {{8, 21, 2, 5}, 11}};
    // In each case skip plus width is 16 bits, so the last row ends on a byte boundary. The counts
    // are 2 * 4 + 2 = 10, then 2 * 2 + 2 = 6. In the third, 21 bits take 3 bytes padded to 8,
    // giving 4 * 8 + 2 = 34.
    for (const auto& [unpack, width] : bitmaps) {
        const auto size = UnpackedImageSize(width, 3, GL_COLOR_INDEX, GL_BITMAP, unpack);
        // Tries the exact size and then one byte less, with a new buffer each time.
        for (const std::uint64_t bytes : {size.bytes, size.bytes - 1}) {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                         GL_STATIC_DRAW);
            glPixelStorei(GL_UNPACK_ALIGNMENT, unpack.alignment);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack.rowLength);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, unpack.skipRows);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpack.skipPixels);
            // As with textures, nullptr is offset 0 in the bound buffer.
            glBitmap(width, 3, 0, 0, 0, 0, nullptr);
            EXPECT_EQ(glGetError(), bytes == size.bytes ? static_cast<GLenum>(GL_NO_ERROR)
                                                        : static_cast<GLenum>(GL_INVALID_OPERATION))
                << bytes;
            glDeleteBuffers(1, &buffer);
        }
    }
}

// The four values differ from each other and from OpenGL's defaults of 4, 0, 0 and 0, so two
// swapped fields or one left unread would show.
TEST_F(PixelLayout, CurrentUnpackStateIsRead) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 11);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 3);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 5);
    const UnpackState unpack = kivo::detail::CurrentUnpackState();
    EXPECT_EQ(unpack.alignment, 2);
    EXPECT_EQ(unpack.rowLength, 11);
    EXPECT_EQ(unpack.skipRows, 3);
    EXPECT_EQ(unpack.skipPixels, 5);
}

} // namespace
