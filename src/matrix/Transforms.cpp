// Identity, Multiply and the model transforms of KIVO.
#include "kivo/KIVO.hpp"
#include "matrix/MatrixArray.hpp"
#include "matrix/Product.hpp"

namespace kivo {

using detail::ReadMatrix;
using detail::RequireNonNull;
using detail::WriteMatrix;

std::span<float> KIVO::Identity(std::span<float> dst) {
    RequireNonNull(dst.data(), "KIVO::Identity()", "dst");
    WriteMatrix(Matrix4x4::Identity(), dst, "KIVO::Identity()", "dst");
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
    const Matrix4x4 a = ReadMatrix(val1, op, "val1");
    const Matrix4x4 b = ReadMatrix(val2, op, "val2");
    WriteMatrix(detail::Product(b, a), dst, op, "dst");
    return dst;
}

KIVO::Matrix KIVO::Multiply(std::span<const float> val1, std::span<const float> val2) {
    Matrix m;
    Multiply(val1, val2, m);
    return m;
}

std::span<float> KIVO::Translate(float x, float y, float z, std::span<float> src) {
    Matrix4x4 m = ReadMatrix(src, "KIVO::Translate()", "src");
    m.Translation(m.Translation() + Vector3{x, y, z});
    detail::StoreMatrix(m, src);
    return src;
}

KIVO::Matrix KIVO::Translate(float x, float y, float z) {
    Matrix m = Identity();
    Translate(x, y, z, m);
    return m;
}

namespace {

// src = r x src: src is read whole (and checked) before it is written.
std::span<float> ApplyBefore(const Matrix4x4& r, std::span<float> src, const char* operation) {
    const Matrix4x4 s = ReadMatrix(src, operation, "src");
    detail::StoreMatrix(detail::Product(r, s), src);
    return src;
}

} // namespace

std::span<float> KIVO::Scale(float x, float y, float z, std::span<float> src) {
    return ApplyBefore(Matrix4x4::CreateScale(x, y, z), src, "KIVO::Scale()");
}

KIVO::Matrix KIVO::Scale(float x, float y, float z) {
    Matrix m = Identity();
    Scale(x, y, z, m);
    return m;
}

std::span<float> KIVO::RotateX(float rad, std::span<float> src) {
    return ApplyBefore(Matrix4x4::CreateRotationX(rad), src, "KIVO::RotateX()");
}

KIVO::Matrix KIVO::RotateX(float rad) {
    Matrix m = Identity();
    RotateX(rad, m);
    return m;
}

std::span<float> KIVO::RotateY(float rad, std::span<float> src) {
    return ApplyBefore(Matrix4x4::CreateRotationY(rad), src, "KIVO::RotateY()");
}

KIVO::Matrix KIVO::RotateY(float rad) {
    Matrix m = Identity();
    RotateY(rad, m);
    return m;
}

std::span<float> KIVO::RotateZ(float rad, std::span<float> src) {
    return ApplyBefore(Matrix4x4::CreateRotationZ(rad), src, "KIVO::RotateZ()");
}

KIVO::Matrix KIVO::RotateZ(float rad) {
    Matrix m = Identity();
    RotateZ(rad, m);
    return m;
}

} // namespace kivo
