// The perspective projection: Matrix4x4::CreatePerspectiveFieldOfView.
#include <cstring>

#include "kivo/Numerics.hpp"
#include "kivo/detail/Checks.hpp"

namespace kivo {

Matrix4x4 Matrix4x4::CreatePerspectiveFieldOfView(float fieldOfView, float aspectRatio,
                                                  float nearPlaneDistance, float farPlaneDistance) {
    if (const int refused =
            RefusedPerspectiveArgument(fieldOfView, nearPlaneDistance, farPlaneDistance)) {
        detail::RefusePerspectiveFieldOfView(refused);
    }
    float elements[16];
    detail::PerspectiveElements(fieldOfView, aspectRatio, nearPlaneDistance, farPlaneDistance,
                                elements);
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), elements, sizeof m);
    return m;
}

} // namespace kivo
