// Helpers of the texture tests: a bound texture and its texels read back.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"

namespace kivo::testing {

// A new texture bound to GL_TEXTURE_2D.
inline GLuint BoundTexture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture;
}

// Level 0 of the bound texture as bytes blue, green, red, alpha, row 0 first.
inline std::vector<std::uint8_t> Texels() {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// Pixel-store settings a caller may leave behind: a bound pixel buffer, a
// row length, skipped rows and pixels and an 8-byte alignment, for uploads
// (`unpack`) or read-backs. Returns the bound buffer.
inline GLuint SetCallersPixelStore(bool unpack) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    const GLenum target = unpack ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER;
    glBindBuffer(target, buffer);
    glBufferData(target, 4096, nullptr, GL_STREAM_DRAW);
    glPixelStorei(unpack ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH, 50);
    glPixelStorei(unpack ? GL_UNPACK_SKIP_ROWS : GL_PACK_SKIP_ROWS, 3);
    glPixelStorei(unpack ? GL_UNPACK_SKIP_PIXELS : GL_PACK_SKIP_PIXELS, 2);
    glPixelStorei(unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT, 8);
    return buffer;
}

// Expects the settings of SetCallersPixelStore to be in place.
inline void ExpectCallersPixelStore(bool unpack, GLuint buffer) {
    const std::pair<GLenum, GLint> expected[] = {
        {unpack ? GL_PIXEL_UNPACK_BUFFER_BINDING : GL_PIXEL_PACK_BUFFER_BINDING,
         static_cast<GLint>(buffer)},
        {unpack ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH, 50},
        {unpack ? GL_UNPACK_SKIP_ROWS : GL_PACK_SKIP_ROWS, 3},
        {unpack ? GL_UNPACK_SKIP_PIXELS : GL_PACK_SKIP_PIXELS, 2},
        {unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT, 8},
    };
    for (auto [name, value] : expected) {
        GLint now = -1;
        glGetIntegerv(name, &now);
        EXPECT_EQ(now, value) << "query 0x" << std::hex << name;
    }
}

// A bitmap whose bytes differ from pixel to pixel and channel to channel.
inline Bitmap Numbered(std::int32_t width, std::int32_t height, PixelFormat format, int seed = 0) {
    Bitmap bm(width, height, format);
    const BitmapData d = bm.LockBits({0, 0, width, height}, ImageLockMode::WriteOnly, format);
    const int bpp = BytesPerPixel(format);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + std::ptrdiff_t{y} * d.Stride;
        for (int i = 0; i < width * bpp; ++i) {
            row[i] = static_cast<std::uint8_t>(seed + 17 * y + 3 * i + 1);
        }
    }
    bm.UnlockBits(d);
    return bm;
}

} // namespace kivo::testing
