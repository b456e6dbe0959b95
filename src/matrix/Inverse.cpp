// CreateMatrix4x4 and Inverse of KIVO, and Matrix4x4::Invert.
#include "kivo/KIVO.hpp"
#include "matrix/Inversion.hpp"
#include "matrix/MatrixArray.hpp"

namespace kivo {

bool Matrix4x4::Invert(const Matrix4x4& matrix, Matrix4x4& result) {
    return detail::Invert(matrix, result);
}

Matrix4x4 KIVO::CreateMatrix4x4(std::span<const float> src) {
    return detail::ReadMatrix(src, "KIVO::CreateMatrix4x4()", "src");
}

std::span<float> KIVO::Inverse(std::span<const float> src, std::span<float> dst) {
    constexpr const char* op = "KIVO::Inverse()";
    detail::RequireNonNull(src.data(), op, "src");
    detail::RequireNonNull(dst.data(), op, "dst");
    // dst is checked before src, and both before anything is written. Invert
    // writes every field of the result, so the old contents of dst do not count.
    if (dst.size() < detail::kMatrixElements)
        detail::ThrowShortArray(op, "dst", dst.size());
    const Matrix4x4 m = detail::ReadMatrix(src, op, "src");
    Matrix4x4 result;
    detail::Invert(m, result);
    detail::StoreMatrix(result, dst);
    return dst;
}

KIVO::Matrix KIVO::Inverse(std::span<const float> src) {
    Matrix m{};
    Inverse(src, m);
    return m;
}

} // namespace kivo
