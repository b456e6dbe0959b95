// kivo::KIVO: what a shader renderer needs beside the OpenGL calls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kivo/Drawing.hpp"
#include "kivo/GL.hpp"

namespace kivo {

class KIVO {
public:
    KIVO() = default;

    // ==== Bitmap textures and framebuffer read-back ============================
    // They need the context current on this thread. OpenGL's error flag is not read.

    // A read-only lock of the whole bitmap in its own format (no copy). The
    // caller ends it with bm.UnlockBits; a locked bitmap throws std::logic_error.
    static BitmapData LockBits(Bitmap& bm);

    // Uploads the bitmap into level 0 of the texture bound to GL_TEXTURE_2D as
    // RGBA, the top row becoming texture row 0 (no flip). 32-bit bitmaps go from
    // their own memory; 24-bit ones are converted to blue, green, red, 255 in one
    // temporary buffer first. The bitmap is locked only for the call and
    // unlocked even when it throws (std::logic_error if it is locked already).
    static void TexImage2D(Bitmap& bm);

    // As TexImage2D, into the region of level 0 whose top-left texel is (x, y).
    // OpenGL rejects a region that does not fit; the texture stays unchanged.
    static void TexSubImage2D(std::int32_t x, std::int32_t y, Bitmap& bm);

    // Sets the minification, then the magnification filter of the texture bound
    // to GL_TEXTURE_2D to `param` (OpenGL refuses a mipmap filter for the latter).
    static void TexParameterFilter(std::int32_t param);

    // The width x height pixels of the current framebuffer's read buffer whose
    // bottom-left corner is (x, y) in OpenGL's window coordinates, as a
    // Format32bppArgb bitmap with the top row first (OpenGL's rows are flipped).
    // Throws std::invalid_argument for a non-positive size, std::length_error
    // above Bitmap's default limits. Allocates the bitmap; one glReadPixels.
    static Bitmap ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height);
};

} // namespace kivo
