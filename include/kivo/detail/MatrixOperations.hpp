// The matrix operations of KIVO on spans, inline so that a call costs the
// arithmetic and a few compares (the throws are out of line and cold).
// Included at the end of kivo/KIVO.hpp.
#pragma once

#include <cmath>

#include "kivo/detail/MatrixArray.hpp"
#include "kivo/detail/MatrixInversion.hpp"
#include "kivo/detail/MatrixPerspective.hpp"
#include "kivo/detail/MatrixProduct.hpp"
#include "kivo/detail/MatrixProjection.hpp"

namespace kivo {

namespace detail {

// src = R x src for R given by its rows: src is checked and read whole before
// it is written. The rows are built in registers (no trip through memory).
[[gnu::always_inline]] inline std::span<float>
ApplyBefore(const float (&rows)[4][4], std::span<float> src, const char* operation) {
    // Has to come first: both product forms read 16 floats from src without looking at its length.
    RequireMatrix(src, operation, "src");
#if defined(__SSE2__)
    const auto row = [&](int i) {
        return _mm_setr_ps(rows[i][0], rows[i][1], rows[i][2], rows[i][3]);
    };
    // false selects the float shuffle for rows built from scalars. Passing src as input and output
    // works because ProductSse loads all four rows of b before its first store.
    ProductSse<false>(row(0), row(1), row(2), row(3), src.data(), src.data());
#else
    // The 4x4 array is contiguous, so its first element serves as a row-major array of 16. The
    // result is gathered in a local array and copied last, which allows src to be overwritten.
    ProductPortable(&rows[0][0], src.data(), src.data());
#endif
    // The span comes back at its full length; elements from index 16 on are neither read nor
    // changed.
    return src;
}

} // namespace detail

// Computes val2 x val1 on row-major arrays, which is val1 x val2 when the same 16 floats are read
// column by column. dst may be val1 or val2, because the product reads both inputs whole before it
// writes.
inline std::span<float> KIVO::Multiply(std::span<const float> val1, std::span<const float> val2,
                                       std::span<float> dst) {
    constexpr const char* op = "KIVO::Multiply()";
    // All three null tests precede the length tests, so a null dst is reported even when val1 is
    // also too short.
    detail::RequireNonNull(val1.data(), op, "val1");
    detail::RequireNonNull(val2.data(), op, "val2");
    detail::RequireNonNull(dst.data(), op, "dst");
    detail::RequireMatrix(val1, op, "val1");
    detail::RequireMatrix(val2, op, "val2");
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        // The operands are swapped on purpose: row i of the result combines the rows of val1,
        // weighted by row i of val2. Restoring the argument order would reverse the order of the
        // transformations.
        detail::Product(val2.data(), val1.data(), dst.data());
    } else {
        float product[16];
        detail::Product(val2.data(), val1.data(), product);
        // Does not return. With a dst of 5 elements, product[0..4] are stored and then
        // std::out_of_range is thrown, so the return below is reached by the full-size branch
        // alone.
        detail::WriteShortArray(product, dst, op);
    }
    return dst;
}

// Only elements 12..14 change, so only they are read and written.
inline std::span<float> KIVO::Translate(float x, float y, float z, std::span<float> src) {
    detail::RequireMatrix(src, "KIVO::Translate()", "src");
    float* m = src.data();
    // The offset is added as it is, not scaled or turned by the upper rows, whereas Scale and the
    // rotations multiply from the left. After Scale(2, 2, 2) on an identity matrix, Translate(1,
    // 0, 0) sets m[12] to 1, not 2.
    m[12] += x;
    m[13] += y;
    m[14] += z;
    return src;
}

// Multiplies the first three rows of src by x, y and z and keeps row 3, so a translation of 5 in
// element 12 is still 5 after Scale(2, 2, 2). The full product runs, so an infinity in src meets
// the zero factors and makes NaN in other rows of its column.
inline std::span<float> KIVO::Scale(float x, float y, float z, std::span<float> src) {
    const float rows[4][4] = {{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}};
    return detail::ApplyBefore(rows, src, "KIVO::Scale()");
}

// Row 1 becomes c * row 1 + s * row 2, and row 2 becomes c * row 2 - s * row 1. A quarter turn of
// an identity matrix gives about (0, 0, 1, 0) and (0, -1, 0, 0). The angle is in radians, unlike
// the fovy of Perspective.
inline std::span<float> KIVO::RotateX(float rad, std::span<float> src) {
    const float c = std::cos(rad), s = std::sin(rad);
    const float rows[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
    return detail::ApplyBefore(rows, src, "KIVO::RotateX()");
}

// The minus sign sits in the upper row here, opposite to RotateX and RotateZ, because the positive
// turn runs from z to x. A quarter turn of an identity matrix makes row 0 about (0, 0, -1, 0) and
// row 2 about (1, 0, 0, 0).
inline std::span<float> KIVO::RotateY(float rad, std::span<float> src) {
    const float c = std::cos(rad), s = std::sin(rad);
    const float rows[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
    return detail::ApplyBefore(rows, src, "KIVO::RotateY()");
}

// Mixes rows 0 and 1 only: a quarter turn of an identity matrix makes row 0 about (0, 1, 0, 0) and
// row 1 about (-1, 0, 0, 0).
inline std::span<float> KIVO::RotateZ(float rad, std::span<float> src) {
    const float c = std::cos(rad), s = std::sin(rad);
    const float rows[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    return detail::ApplyBefore(rows, src, "KIVO::RotateZ()");
}

inline std::span<float> KIVO::LookAt(float eyeX, float eyeY, float eyeZ, float centerX,
                                     float centerY, float centerZ, float upX, float upY, float upZ,
                                     std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::LookAt()", "dst");
    // A short dst is no early error: the matrix is computed in full first, so the caller gets the
    // leading elements before the exception.
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        detail::LookAt({eyeX, eyeY, eyeZ}, {centerX, centerY, centerZ}, {upX, upY, upZ},
                       dst.data());
    } else {
        float m[16];
        detail::LookAt({eyeX, eyeY, eyeZ}, {centerX, centerY, centerZ}, {upX, upY, upZ}, m);
        detail::WriteShortArray(m, dst, "KIVO::LookAt()");
    }
    return dst;
}

inline std::span<float> KIVO::Ortho(float left, float right, float bottom, float top, float zNear,
                                    float zFar, std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::Ortho()", "dst");
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        detail::Ortho(left, right, bottom, top, zNear, zFar, dst.data());
    } else {
        // The helper receives a bare pointer and cannot see a length, so a short dst needs this
        // full-size buffer in between.
        float m[16];
        detail::Ortho(left, right, bottom, top, zNear, zFar, m);
        detail::WriteShortArray(m, dst, "KIVO::Ortho()");
    }
    return dst;
}

inline std::span<float> KIVO::Perspective(float fovy, float aspect, float zNear, float zFar,
                                          std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::Perspective()", "dst");
    const float angle = detail::DegreesToRadians(fovy);
    // The test runs on the converted angle, and a result of 0 means accepted. It comes before the
    // length test, so a refused argument leaves dst untouched, even a short one.
    if (const int refused = Matrix4x4::RefusedPerspectiveArgument(angle, zNear, zFar))
        [[unlikely]] {
        detail::RefusePerspective(refused);
    }
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        // For fovy 90, aspect 2, zNear 1 and zFar 3, element 5 is about 1 and element 0 about 0.5;
        // the depth is -2, so elements 10 and 14 are both -1.5.
        detail::PerspectiveElements(angle, aspect, zNear, zFar, dst.data());
    } else {
        float m[16];
        detail::PerspectiveElements(angle, aspect, zNear, zFar, m);
        detail::WriteShortArray(m, dst, "KIVO::Perspective()");
    }
    return dst;
}

// dst is checked before src, and both before anything is written. The
// inversion writes every element, so the old contents of dst do not count.
inline std::span<float> KIVO::Inverse(std::span<const float> src, std::span<float> dst) {
    constexpr const char* op = "KIVO::Inverse()";
    // Null is tested on src first; the order dst before src holds for the lengths. With 4 elements
    // in dst and 8 in src, the exception names dst.
    detail::RequireNonNull(src.data(), op, "src");
    detail::RequireNonNull(dst.data(), op, "dst");
    if (dst.size() < detail::kMatrixElements) [[unlikely]] {
        // Unlike the other operations that fill a dst, this one stores no leading elements in a
        // short array: it throws with dst unchanged.
        detail::ThrowShortArray(op, "dst", dst.size());
    }
    if (src.size() < detail::kMatrixElements) [[unlikely]] {
        detail::ThrowShortArray(op, "src", src.size());
    }
    detail::Invert(src.data(), dst.data());
    return dst;
}

} // namespace kivo
