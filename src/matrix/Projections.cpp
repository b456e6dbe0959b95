// The forms of LookAt, Ortho and Perspective of KIVO that return a new array
// (the span forms are inline in kivo/detail/MatrixOperations.inl).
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

KIVO::Matrix KIVO::Perspective(float fovy, float aspect, float zNear, float zFar) {
    Matrix m;
    Perspective(fovy, aspect, zNear, zFar, m);
    return m;
}

} // namespace kivo
