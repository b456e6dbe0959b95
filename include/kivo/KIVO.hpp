// kivo::KIVO: what a shader renderer needs beside the OpenGL calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kivo/Numerics.hpp"

namespace kivo {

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
    // before anything is written, so it may be `src`. For a matrix without an
    // inverse (determinant zero) the result is all NaN; no error is raised.
    static std::span<float> Inverse(std::span<const float> src, std::span<float> dst);
    static Matrix Inverse(std::span<const float> src);

    // ---- Vertex normals ------------------------------------------------------
    //
    // `pos` holds x, y, z per vertex; `ind` is a triangle list of vertex numbers;
    // normals are laid out like `pos`. No input is tested beforehand: an access
    // outside `pos`, `ind` or `nor` throws std::out_of_range at that access,
    // and the stores made before it stay. Nothing outside the arrays is ever
    // read or written. A span with null data is an empty array.

    // Stores the unit normal of the triangle ind[idx], ind[idx+1], ind[idx+2]
    // (counter-clockwise side, Cross(P2 - P1, P0 - P1) normalised with a true
    // square root and division) at each of its three vertices in `nor`, in that
    // order, replacing what they held. A degenerate triangle stores NaN.
    // Allocates nothing.
    static void CalcNormal(std::span<const float> pos, std::span<const std::uint16_t> ind,
                           std::int32_t idx, std::span<float> nor);

    // A new array of pos.size() floats, all 0, with CalcNormal applied for
    // idx = 0, 3, 6, ... below ind.size(): a shared vertex keeps the normal of
    // the last triangle that uses it; unused vertices and a ragged tail stay 0.
    // One allocation (the result), one pass over `ind`.
    static std::vector<float> CreateNormal(std::span<const float> pos,
                                           std::span<const std::uint16_t> ind);
};

} // namespace kivo
