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

    // ==== Shader program builder ===============================================
    // These call the shader and program operations of GL, so they need the
    // context current on this thread and the entry points filled (GL::Init).

    // Compiles `source` (ASCII: each code point above U+007F becomes '?') as a
    // new shader of stage `type`; attaches it to `program` when it compiled.
    // The shader is deleted before returning in every case (an attached one
    // lives on in the program). Returns no value when it compiled, otherwise the
    // compile log (possibly empty). Allocates the converted source and the log.
    static std::optional<std::string> AttachShaderSource(std::uint32_t program, std::uint32_t type,
                                                         std::string_view source);

    // As above with the source bytes as they are: one source string of
    // source.size() bytes, no terminator.
    static std::optional<std::string> AttachShaderSource(std::uint32_t program, std::uint32_t type,
                                                         std::span<const std::uint8_t> source);

    // Creates a program, compiles and attaches the vertex then the fragment
    // stage, links it and returns its name, whatever compiled or linked. Each
    // stage that fails prints one line to standard output (UTF-8):
    // "vertえらー[" or "fragえらー[", the log, "]", a line end. Nothing else is
    // printed. The program belongs to the caller.
    static std::uint32_t CreateLinkProgram(std::string_view vert, std::string_view frag);

    // ==== Buffers ===============================================================
    // They need the context current on this thread and the entry points filled.

    // A new buffer bound to `target` with `size` bytes of undefined contents.
    // Three GL calls, no allocation.
    static std::uint32_t CreateBuffer(std::uint32_t target, std::int32_t size, std::uint32_t usage);

    // A new buffer bound to `target` holding a copy of `data` (element size x
    // count bytes; an empty array gives empty storage). Three GL calls.
    template <ElementArray R>
    static std::uint32_t CreateBufferData(std::uint32_t target, const R& data,
                                          std::uint32_t usage) {
        const std::uint32_t buffer = GL::CreateBuffer();
        GL::BindBuffer(target, buffer);
        GL::BufferData(target, data, usage);
        return buffer;
    }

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
