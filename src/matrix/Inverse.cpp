// CreateMatrix4x4 and Inverse of KIVO, and Matrix4x4::Invert.
#include "kivo/KIVO.hpp"
#include "matrix/Inversion.hpp"
#include "matrix/MatrixArray.hpp"

namespace kivo {

bool Matrix4x4::Invert(const Matrix4x4& matrix, Matrix4x4& result) {
    float m[16], r[16];
    detail::CopyFields(matrix, m);
    const bool invertible = detail::Invert(m, r);
    std::memcpy(static_cast<void*>(&result), r, sizeof r);
    return invertible;
}

Matrix4x4 KIVO::CreateMatrix4x4(std::span<const float> src) {
    detail::RequireNonNull(src.data(), "KIVO::CreateMatrix4x4()", "src");
    if (src.size() < detail::kMatrixElements)
        detail::ThrowShortArray("KIVO::CreateMatrix4x4()", "src", src.size());
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), src.data(), sizeof m);
    return m;
}

std::span<float> KIVO::Inverse(std::span<const float> src, std::span<float> dst) {
    constexpr const char* op = "KIVO::Inverse()";
    detail::RequireNonNull(src.data(), op, "src");
    detail::RequireNonNull(dst.data(), op, "dst");
    // dst is checked before src, and both before anything is written. The
    // inversion writes every element, so the old contents of dst do not count.
    if (dst.size() < detail::kMatrixElements)
        detail::ThrowShortArray(op, "dst", dst.size());
    if (src.size() < detail::kMatrixElements)
        detail::ThrowShortArray(op, "src", src.size());
    detail::Invert(src.data(), dst.data());
    return dst;
}

KIVO::Matrix KIVO::Inverse(std::span<const float> src) {
    Matrix m{};
    Inverse(src, m);
    return m;
}

} // namespace kivo
