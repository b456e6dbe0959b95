// The forms of LookAt, Ortho and Perspective of KIVO that return a new array
// (the span forms are inline in kivo/detail/MatrixOperations.inl), and the
// refusals of Perspective.
#include <stdexcept>

#include "kivo/KIVO.hpp"

namespace kivo {

KIVO::Matrix KIVO::LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                          float centerZ, float upX, float upY, float upZ) {
    Matrix m;
    LookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ, m);
    return m;
}

KIVO::Matrix KIVO::Ortho(float left, float right, float bottom, float top, float zNear,
                         float zFar) {
    Matrix m;
    Ortho(left, right, bottom, top, zNear, zFar, m);
    return m;
}

void detail::RefusePerspective(int argument) {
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

KIVO::Matrix KIVO::Perspective(float fovy, float aspect, float zNear, float zFar) {
    Matrix m;
    Perspective(fovy, aspect, zNear, zFar, m);
    return m;
}

} // namespace kivo
