// The perspective projection: Matrix4x4::CreatePerspectiveFieldOfView.
#include "matrix/Perspective.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "kivo/Numerics.hpp"

namespace kivo {

void detail::PerspectiveElements(float angle, float aspect, float zNear, float zFar,
                                 float (&out)[16]) {
    const float yScale = static_cast<float>(1.0 / std::tan(0.5 * static_cast<double>(angle)));
    const float depth = zNear - zFar;
    const float elements[16] = {
        yScale / aspect,      0, 0, 0, 0, yScale, 0, 0, 0, 0, zFar / depth, -1, 0, 0,
        zNear * zFar / depth, 0};
    std::memcpy(out, elements, sizeof elements);
}

Matrix4x4 Matrix4x4::CreatePerspectiveFieldOfView(float fieldOfView, float aspectRatio,
                                                  float nearPlaneDistance, float farPlaneDistance) {
    constexpr const char* refusals[] = {
        nullptr,
        "Matrix4x4::CreatePerspectiveFieldOfView(): fieldOfView must be greater than 0 and less "
        "than pi",
        "Matrix4x4::CreatePerspectiveFieldOfView(): nearPlaneDistance must be greater than 0",
        "Matrix4x4::CreatePerspectiveFieldOfView(): farPlaneDistance must be greater than 0",
        "Matrix4x4::CreatePerspectiveFieldOfView(): nearPlaneDistance must be less than "
        "farPlaneDistance",
    };
    if (const int refused =
            RefusedPerspectiveArgument(fieldOfView, nearPlaneDistance, farPlaneDistance))
        throw std::out_of_range(refusals[refused]);
    float elements[16];
    detail::PerspectiveElements(fieldOfView, aspectRatio, nearPlaneDistance, farPlaneDistance,
                                elements);
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), elements, sizeof m);
    return m;
}

} // namespace kivo
