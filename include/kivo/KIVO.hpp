// kivo::KIVO: what a shader renderer needs beside the OpenGL calls.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/Drawing.hpp"
#include "kivo/GL.hpp"
#include "kivo/Numerics.hpp"
#include "kivo/ShaderBuildError.hpp"
#include "kivo/ThreadTeam.hpp"
#include "kivo/Threads.hpp"
#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// How the TexImage2D form with options uploads a bitmap.
struct TextureOptions {
    std::int32_t level = 0;           // the mipmap level that receives the bitmap
    bool srgb = false;                // store SRGB8_ALPHA8: the colours are sRGB-encoded
    std::uint32_t internalFormat = 0; // a sized internal format; 0: RGBA8 (SRGB8_ALPHA8 with srgb)
    bool mipmaps = false;             // glGenerateMipmap on the texture after the upload
};

// The row order of KIVO::ReadTexture's bitmap. LikeReadPixels: texel row 0
// (t = 0) becomes the bitmap's bottom row, as ReadPixels gives a framebuffer,
// so a texture rendered to through a framebuffer reads as ReadPixels would
// read that framebuffer. LikeTexImage2D: texel row 0 becomes the top row, so a
// texture uploaded with TexImage2D reads back as the bitmap it came from.
enum class TextureRows : std::int32_t { LikeReadPixels, LikeTexImage2D };

// One stage of a program for KIVO::BuildProgram: its enumerant
// (GL::VERTEX_SHADER, GL::COMPUTE_SHADER ...) and its source text (UTF-8).
struct ShaderStage {
    std::uint32_t type;
    std::string_view source;
};

class KIVO {
public:
    KIVO() = default;

    // ---- Matrix operations ---------------------------------------------------
    //
    // A matrix array is 16 floats: element i is the Matrix4x4 field in row
    // i / 4 + 1, column i % 4 + 1. Points are row vectors on the left and the
    // translation is in elements 12..14, so OpenGL reads the same array as the
    // same transform with transpose false (UniformMatrix4fv).
    //
    // Builders write their whole result into `dst`; transforms change `src` in
    // place; both return that span. Each has a form without the span that
    // returns a new std::array (the transforms start it from the identity).
    // Only elements 0..15 are read or written: longer arrays keep the rest.
    // Every input (and `src`) is read whole before anything is written, so
    // `dst` may alias any input. None of them allocates or needs a context.
    //
    // Errors: a span whose data is null is std::invalid_argument and nothing is
    // written (use the form without the span for a new array). An input or
    // `src` of fewer than 16 elements is std::out_of_range with nothing
    // written; a `dst` that short first receives the elements it has, in index
    // order (except for Inverse, which reads `dst` first and writes nothing).
    // Infinities and NaN are not tested: they pass through the arithmetic.
    using Matrix = std::array<float, 16>;

    // The identity.
    static std::span<float> Identity(std::span<float> dst);
    static Matrix Identity();

    // The product B x A of A = val1 and B = val2: a point is transformed by
    // val2 first, then by val1 (read by OpenGL, the product val1 * val2).
    static std::span<float> Multiply(std::span<const float> val1, std::span<const float> val2,
                                     std::span<float> dst);
    static Matrix Multiply(std::span<const float> val1, std::span<const float> val2);

    // Adds (x, y, z) to elements 12, 13, 14 and changes nothing else: the move
    // acts after everything `src` held (it is not a product).
    static std::span<float> Translate(float x, float y, float z, std::span<float> src);
    static Matrix Translate(float x, float y, float z);

    // src = R x src with R the scaling (x, y, z) or the rotation by `rad`
    // radians about X, Y or Z: R acts on a point before what `src` held.
    static std::span<float> Scale(float x, float y, float z, std::span<float> src);
    static Matrix Scale(float x, float y, float z);
    static std::span<float> RotateX(float rad, std::span<float> src);
    static Matrix RotateX(float rad);
    static std::span<float> RotateY(float rad, std::span<float> src);
    static Matrix RotateY(float rad);
    static std::span<float> RotateZ(float rad, std::span<float> src);
    static Matrix RotateZ(float rad);

    // Right-handed view matrix from the eye, the point looked at and the up
    // direction (Matrix4x4::CreateLookAt). Tests nothing.
    static std::span<float> LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                                   float centerZ, float upX, float upY, float upZ,
                                   std::span<float> dst);
    static Matrix LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                         float centerZ, float upX, float upY, float upZ);

    // Orthographic projection, view depth -zNear..-zFar onto 0..1
    // (Matrix4x4::CreateOrthographicOffCenter). Tests nothing.
    static std::span<float> Ortho(float left, float right, float bottom, float top, float zNear,
                                  float zFar, std::span<float> dst);
    static Matrix Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    // Perspective projection with a vertical field of view of `fovy` degrees,
    // view depth -zNear..-zFar onto 0..1. fovy is converted to radians as
    // float(double(fovy) * double(float pi) / 180). Throws std::out_of_range
    // naming the argument, before anything is written, unless that angle is
    // above 0 and below float pi, zNear > 0, zFar > 0 and zNear < zFar.
    static std::span<float> Perspective(float fovy, float aspect, float zNear, float zFar,
                                        std::span<float> dst);
    static Matrix Perspective(float fovy, float aspect, float zNear, float zFar);

    // The Matrix4x4 whose M11..M44 are elements 0..15 of `src` (a copy).
    static Matrix4x4 CreateMatrix4x4(std::span<const float> src);

    // The inverse of `src` (Matrix4x4::Invert). `dst` is read whole, then `src`,
    // before anything is written, so it may be `src`. Single-precision
    // cofactors where they are known to be right; entries beyond 2^-31..2^30
    // (diag(1e13, 1e13, 1e13, 1e-26)) or a nearly singular matrix take a slower
    // exact path and still give the inverse. A matrix singular in exact
    // arithmetic gives all NaN; no error is raised.
    static std::span<float> Inverse(std::span<const float> src, std::span<float> dst);
    static Matrix Inverse(std::span<const float> src);

    // ---- Vertex normals ------------------------------------------------------
    //
    // `pos` holds x, y, z per vertex; `ind` is a triangle list of vertex numbers,
    // 16- or 32-bit (the same semantics); normals are laid out like `pos`. No
    // input is tested beforehand: an access outside `pos`, `ind` or `nor` throws
    // std::out_of_range at that access, and the stores made before it stay.
    // Nothing outside the arrays is ever read or written. A span with null data
    // is an empty array. Results are the same bits in every build.

    // Stores the unit normal of the triangle ind[idx], ind[idx+1], ind[idx+2]
    // (counter-clockwise side, Cross(P2 - P1, P0 - P1) normalised with a true
    // square root and division) at each of its three vertices in `nor`, in that
    // order, replacing what they held. A degenerate triangle stores NaN.
    // Allocates nothing.
    static void CalcNormal(std::span<const float> pos, std::span<const std::uint16_t> ind,
                           std::int32_t idx, std::span<float> nor);
    static void CalcNormal(std::span<const float> pos, std::span<const std::uint32_t> ind,
                           std::int32_t idx, std::span<float> nor);

    // A new array of pos.size() floats, all 0, with CalcNormal applied for
    // idx = 0, 3, 6, ... below ind.size(): a shared vertex keeps the normal of
    // the last triangle that uses it; unused vertices and a ragged tail stay 0.
    // One pass over `ind` on the calling thread; allocates only the result.
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint16_t> ind);
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint32_t> ind);

    // The same array, bit for bit (and the same error for a bad index),
    // computed by up to threads.count threads that the call starts and joins
    // (Threads{0}: one per hardware thread), the calling thread among them.
    // A mesh in vertex order (rows, strips) takes one pass, each thread at
    // least 65,536 triangles; a scattered one two, each thread at least
    // 131,072 triangles and at least four threads; a smaller mesh stays on the
    // calling thread. Allocates the result and, for a scattered mesh, two
    // bits per vertex per thread.
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint16_t> ind, Threads threads);
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint32_t> ind, Threads threads);

    // The same array over the members of a team the caller keeps (up to
    // team.Size() threads, split as above but from 32,768 triangles a thread
    // in vertex order): no thread is started or joined, the sleeping members
    // are woken (microseconds). Calls on one team take turns. Allocates as
    // above.
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint16_t> ind, ThreadTeam& team);
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint32_t> ind, ThreadTeam& team);

    // Smooth normals: at each vertex the sum of the face normals of the
    // triangles that use it, each weighted by the triangle's area (the cross
    // product of CalcNormal before normalisation), then normalised. Degenerate
    // triangles add nothing; a vertex with no (non-degenerate) face gets
    // (0, 0, 0), as does a ragged tail of pos. Throws std::out_of_range when
    // ind.size() is not a multiple of 3 or an index is past the last vertex
    // (naming the first). One allocation (the result), no thread; one pass
    // over ind (each block of 512 triangles checked, then summed) and one
    // over the sums.
    static std::vector<float> CreateSmoothNormal(std::span<const float> pos,
                                                 std::span<const std::uint16_t> ind);
    static std::vector<float> CreateSmoothNormal(std::span<const float> pos,
                                                 std::span<const std::uint32_t> ind);

    // The same array, bit for bit (each vertex sums its faces in index order),
    // and the same error, over up to threads.count threads started and joined
    // by the call (Threads{0}: one per hardware thread), each with a range of
    // vertices and at least 65,536 triangles (a scattered mesh: 524,288 and at
    // least four threads); a smaller mesh runs the one-thread form. Every
    // thread adds, in index order, the faces that touch its vertices, reading
    // the blocks of 1024 triangles of `ind` that name them. Allocates the
    // result and two indices per block.
    static std::vector<float> CreateSmoothNormal(std::span<const float> pos,
                                                 std::span<const std::uint16_t> ind,
                                                 Threads threads);
    static std::vector<float> CreateSmoothNormal(std::span<const float> pos,
                                                 std::span<const std::uint32_t> ind,
                                                 Threads threads);

    // The same over the members of a team the caller keeps, split as above
    // (a scattered mesh from 131,072 triangles a member, since waking one
    // costs microseconds): no thread is started or joined. Calls on one team
    // take turns.
    static std::vector<float> CreateSmoothNormal(std::span<const float> pos,
                                                 std::span<const std::uint16_t> ind,
                                                 ThreadTeam& team);
    static std::vector<float> CreateSmoothNormal(std::span<const float> pos,
                                                 std::span<const std::uint32_t> ind,
                                                 ThreadTeam& team);

    // ---- Shader program builder ---------------------------------------------
    // These call the shader and program operations of GL, so they need the
    // context current on this thread and the entry points filled (GL::Init).

    // Compiles `source` (ASCII: each code point above U+007F becomes '?') as a
    // new shader of stage `type`; attaches it to `program` when it compiled.
    // A `type` that is no shader stage (VERTEX, TESS_CONTROL, TESS_EVALUATION,
    // GEOMETRY, FRAGMENT, COMPUTE) is std::invalid_argument before any call.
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
    // "vertえらー[" or "fragえらー[", the log, "]", a line end; a program that
    // then fails to link prints one more, "linkえらー[", its program log, "]".
    // Nothing else is printed. The program belongs to the caller.
    static std::uint32_t CreateLinkProgram(std::string_view vert, std::string_view frag);

    // A linked program from any set of stages, for a program that checks its
    // build: `KIVO::BuildProgram({{GL::VERTEX_SHADER, vs}, {GL::FRAGMENT_SHADER,
    // fs}})`, or one GL::COMPUTE_SHADER. Compiles every stage in order, links
    // and returns the program, which belongs to the caller. Throws
    // kivo::ShaderBuildError for the first stage that does not compile (with its
    // log and the source lines it names) or for a failed link (the program
    // log), having deleted the program and its shaders; nothing is printed.
    // An empty list or a `type` that is no shader stage is std::invalid_argument
    // before any call. Allocates the converted sources (and the logs on failure).
    static std::uint32_t BuildProgram(std::initializer_list<ShaderStage> stages);
    static std::uint32_t BuildProgram(std::span<const ShaderStage> stages);

    // ---- Buffers ------------------------------------------------------------
    // They need the context current on this thread and the entry points filled.

    // A new buffer bound to `target` with `size` bytes of undefined contents.
    // Three GL calls, no allocation.
    static std::uint32_t CreateBuffer(std::uint32_t target, std::int32_t size, std::uint32_t usage);

    // As above with a 64-bit size (a buffer of 2 GiB or more). A size the
    // platform's byte counts cannot hold (above 2^31 - 1 on 32-bit systems) is
    // std::length_error and a negative one std::invalid_argument, before any call.
    static std::uint32_t CreateBuffer(std::uint32_t target, std::int64_t size, std::uint32_t usage);
    // Any other integer size (`sizeof(vertices)`, a std::size_t), checked as above.
    template <IntegerValue S>
    static std::uint32_t CreateBuffer(std::uint32_t target, S size, std::uint32_t usage) {
        if constexpr (std::is_unsigned_v<S> && sizeof(S) >= sizeof(std::int64_t)) {
            if (size > static_cast<S>(std::numeric_limits<std::int64_t>::max())) {
                detail::ThrowTooLarge("KIVO::CreateBuffer");
            }
        }
        return CreateBuffer(target, static_cast<std::int64_t>(size), usage);
    }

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

    // ---- Bitmap textures and framebuffer read-back --------------------------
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

    // As TexImage2D, into options.level, stored as options.internalFormat
    // (RGBA8 when 0, SRGB8_ALPHA8 with options.srgb), then the mipmaps
    // generated from it when options.mipmaps (GL::GenerateMipmap: throws
    // MissingEntryPoint on a context without it; the filters stay the
    // caller's). Throws std::invalid_argument when srgb and an internalFormat
    // are both given or the level is negative, before anything is called.
    static void TexImage2D(Bitmap& bm, const TextureOptions& options);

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

    // Level `level` of the 2D texture `texture` as a Format32bppArgb bitmap
    // (sRGB texels come back as stored), rows as `rows` says. The texture is
    // bound to GL_TEXTURE_2D for the call and the caller's binding restored.
    // Throws std::logic_error with no context current, std::invalid_argument
    // when `texture` is not a 2D texture or has no such level,
    // std::length_error above Bitmap's default limits. Allocates the bitmap;
    // one glGetTexImage.
    static Bitmap ReadTexture(std::uint32_t texture, std::int32_t level = 0,
                              TextureRows rows = TextureRows::LikeReadPixels);
};

} // namespace kivo
KIVO_DETAIL_EXPORT_END

#include "kivo/detail/MatrixOperations.inl"
