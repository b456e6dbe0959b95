// CreateMatrix4x4, the form of Inverse of KIVO that returns a new array (the
// span form is inline in kivo/detail/MatrixOperations.hpp), and
// Matrix4x4::Invert.
#include "kivo/KIVO.hpp"

namespace kivo {

bool Matrix4x4::Invert(const Matrix4x4& matrix, Matrix4x4& result) {
    float m[16], r[16];
    detail::CopyFields(matrix, m);
    const bool invertible = detail::Invert(m, r);
    std::memcpy(static_cast<void*>(&result), r, sizeof r);
    return invertible;
}

Matrix4x4 KIVO::CreateMatrix4x4(std::span<const float> src) {
    detail::RequireMatrix(src, "KIVO::CreateMatrix4x4()", "src");
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), src.data(), sizeof m);
    return m;
}

KIVO::Matrix KIVO::Inverse(std::span<const float> src) {
    Matrix m{};
    Inverse(src, m);
    return m;
}

} // namespace kivo
