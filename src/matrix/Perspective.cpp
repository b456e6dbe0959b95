// The perspective projection: Matrix4x4::CreatePerspectiveFieldOfView.
#include <cstring>
#include <stdexcept>

#include "kivo/Numerics.hpp"

namespace kivo {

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
            RefusedPerspectiveArgument(fieldOfView, nearPlaneDistance, farPlaneDistance)) {
        throw std::out_of_range(refusals[refused]);
    }
    float elements[16];
    detail::PerspectiveElements(fieldOfView, aspectRatio, nearPlaneDistance, farPlaneDistance,
                                elements);
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), elements, sizeof m);
    return m;
}

} // namespace kivo
