// Identity and the forms of Multiply and the model transforms that return a
// new array (the span forms are inline in kivo/detail/MatrixOperations.inl).
#include "kivo/KIVO.hpp"

namespace kivo {

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

std::span<float> KIVO::Identity(std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::Identity", "dst");
    detail::WriteElements(kIdentity, dst, "KIVO::Identity");
    return dst;
}

KIVO::Matrix KIVO::Identity() {
    Matrix m;
    Identity(m);
    return m;
}

KIVO::Matrix KIVO::Multiply(std::span<const float> val1, std::span<const float> val2) {
    Matrix m;
    Multiply(val1, val2, m);
    return m;
}

KIVO::Matrix KIVO::Translate(float x, float y, float z) {
    Matrix m = Identity();
    Translate(x, y, z, m);
    return m;
}

KIVO::Matrix KIVO::Scale(float x, float y, float z) {
    Matrix m = Identity();
    Scale(x, y, z, m);
    return m;
}

KIVO::Matrix KIVO::RotateX(float rad) {
    Matrix m = Identity();
    RotateX(rad, m);
    return m;
}

KIVO::Matrix KIVO::RotateY(float rad) {
    Matrix m = Identity();
    RotateY(rad, m);
    return m;
}

KIVO::Matrix KIVO::RotateZ(float rad) {
    Matrix m = Identity();
    RotateZ(rad, m);
    return m;
}

} // namespace kivo
