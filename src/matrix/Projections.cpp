// LookAt, Ortho and Perspective of KIVO.
#include <stdexcept>

#include "kivo/KIVO.hpp"
#include "matrix/MatrixArray.hpp"
#include "matrix/Perspective.hpp"
#include "matrix/Projection.hpp"

namespace kivo {

using detail::RequireNonNull;
using detail::WriteElements;

std::span<float> KIVO::LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                              float centerZ, float upX, float upY, float upZ,
                              std::span<float> dst) {
    RequireNonNull(dst.data(), "KIVO::LookAt()", "dst");
    float m[16];
    detail::LookAt({eyeX, eyeY, eyeZ}, {centerX, centerY, centerZ}, {upX, upY, upZ}, m);
    WriteElements(m, dst, "KIVO::LookAt()");
    return dst;
}

KIVO::Matrix KIVO::LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                          float centerZ, float upX, float upY, float upZ) {
    Matrix m;
    LookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ, m);
    return m;
}

std::span<float> KIVO::Ortho(float left, float right, float bottom, float top, float zNear,
                             float zFar, std::span<float> dst) {
    RequireNonNull(dst.data(), "KIVO::Ortho()", "dst");
    float m[16];
    detail::Ortho(left, right, bottom, top, zNear, zFar, m);
    WriteElements(m, dst, "KIVO::Ortho()");
    return dst;
}

KIVO::Matrix KIVO::Ortho(float left, float right, float bottom, float top, float zNear,
                         float zFar) {
    Matrix m;
    Ortho(left, right, bottom, top, zNear, zFar, m);
    return m;
}

namespace {

// Degrees to radians with the single-precision pi, the product and quotient in
// double precision and one rounding to float at the end.
float DegreesToRadians(float degrees) {
    constexpr double pi = static_cast<double>(3.14159265358979323846f);
    return static_cast<float>(static_cast<double>(degrees) * pi / 180.0);
}

[[noreturn]] void RefusePerspective(int argument) {
    switch (argument) {
    case 1:
        throw std::out_of_range(
            "KIVO::Perspective(): fovy must be greater than 0 and less than 180 degrees");
    case 2:
        throw std::out_of_range("KIVO::Perspective(): zNear must be greater than 0");
    case 3:
        throw std::out_of_range("KIVO::Perspective(): zFar must be greater than 0");
    default:
        throw std::out_of_range("KIVO::Perspective(): zNear must be less than zFar");
    }
}

} // namespace

std::span<float> KIVO::Perspective(float fovy, float aspect, float zNear, float zFar,
                                   std::span<float> dst) {
    RequireNonNull(dst.data(), "KIVO::Perspective()", "dst");
    const float angle = DegreesToRadians(fovy);
    if (const int refused = Matrix4x4::RefusedPerspectiveArgument(angle, zNear, zFar))
        RefusePerspective(refused);
    float m[16];
    detail::PerspectiveElements(angle, aspect, zNear, zFar, m);
    WriteElements(m, dst, "KIVO::Perspective()");
    return dst;
}

KIVO::Matrix KIVO::Perspective(float fovy, float aspect, float zNear, float zFar) {
    Matrix m;
    Perspective(fovy, aspect, zNear, zFar, m);
    return m;
}

} // namespace kivo
