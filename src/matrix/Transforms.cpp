// Identity, Multiply and the model transforms of KIVO.
#include "kivo/KIVO.hpp"
#include "matrix/MatrixArray.hpp"
#include "matrix/Product.hpp"

#include <cmath>

namespace kivo {

using detail::kMatrixElements;
using detail::RequireNonNull;
using detail::ThrowShortArray;

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The checks of an input (or in-place) array: not null, at least 16 elements.
void RequireMatrix(std::span<const float> array, const char* operation, const char* name) {
    RequireNonNull(array.data(), operation, name);
    if (array.size() < kMatrixElements)
        ThrowShortArray(operation, name, array.size());
}

// src = R x src for R given by its rows: src is checked and read whole before
// it is written. The rows are built in registers (no trip through memory).
struct Rows {
    float r[4][4];
};

[[gnu::always_inline]] inline std::span<float> ApplyBefore(const Rows& rows, std::span<float> src,
                                                           const char* operation) {
    RequireMatrix(src, operation, "src");
#if defined(__SSE2__)
    const auto row = [&](int i) {
        return _mm_setr_ps(rows.r[i][0], rows.r[i][1], rows.r[i][2], rows.r[i][3]);
    };
    detail::ProductSse(row(0), row(1), row(2), row(3), src.data(), src.data());
#else
    detail::ProductPortable(&rows.r[0][0], src.data(), src.data());
#endif
    return src;
}

} // namespace

std::span<float> KIVO::Identity(std::span<float> dst) {
    RequireNonNull(dst.data(), "KIVO::Identity()", "dst");
    detail::WriteElements(kIdentity, dst, "KIVO::Identity()");
    return dst;
}

KIVO::Matrix KIVO::Identity() {
    Matrix m;
    Identity(m);
    return m;
}

std::span<float> KIVO::Multiply(std::span<const float> val1, std::span<const float> val2,
                                std::span<float> dst) {
    constexpr const char* op = "KIVO::Multiply()";
    RequireNonNull(val1.data(), op, "val1");
    RequireNonNull(val2.data(), op, "val2");
    RequireNonNull(dst.data(), op, "dst");
    RequireMatrix(val1, op, "val1");
    RequireMatrix(val2, op, "val2");
    if (dst.size() >= kMatrixElements) {
        detail::Product(val2.data(), val1.data(), dst.data());
    } else {
        float product[16];
        detail::Product(val2.data(), val1.data(), product);
        detail::WriteElements(product, dst, op);
    }
    return dst;
}

KIVO::Matrix KIVO::Multiply(std::span<const float> val1, std::span<const float> val2) {
    Matrix m;
    Multiply(val1, val2, m);
    return m;
}

// Only elements 12..14 change, so only they are read and written.
std::span<float> KIVO::Translate(float x, float y, float z, std::span<float> src) {
    RequireMatrix(src, "KIVO::Translate()", "src");
    src[12] += x;
    src[13] += y;
    src[14] += z;
    return src;
}

KIVO::Matrix KIVO::Translate(float x, float y, float z) {
    Matrix m = Identity();
    Translate(x, y, z, m);
    return m;
}

std::span<float> KIVO::Scale(float x, float y, float z, std::span<float> src) {
    const Rows r{{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}};
    return ApplyBefore(r, src, "KIVO::Scale()");
}

KIVO::Matrix KIVO::Scale(float x, float y, float z) {
    Matrix m = Identity();
    Scale(x, y, z, m);
    return m;
}

std::span<float> KIVO::RotateX(float rad, std::span<float> src) {
    const float c = std::cos(rad), s = std::sin(rad);
    const Rows r{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
    return ApplyBefore(r, src, "KIVO::RotateX()");
}

KIVO::Matrix KIVO::RotateX(float rad) {
    Matrix m = Identity();
    RotateX(rad, m);
    return m;
}

std::span<float> KIVO::RotateY(float rad, std::span<float> src) {
    const float c = std::cos(rad), s = std::sin(rad);
    const Rows r{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
    return ApplyBefore(r, src, "KIVO::RotateY()");
}

KIVO::Matrix KIVO::RotateY(float rad) {
    Matrix m = Identity();
    RotateY(rad, m);
    return m;
}

std::span<float> KIVO::RotateZ(float rad, std::span<float> src) {
    const float c = std::cos(rad), s = std::sin(rad);
    const Rows r{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return ApplyBefore(r, src, "KIVO::RotateZ()");
}

KIVO::Matrix KIVO::RotateZ(float rad) {
    Matrix m = Identity();
    RotateZ(rad, m);
    return m;
}

} // namespace kivo
