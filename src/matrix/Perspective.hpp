// The perspective matrix shared by Matrix4x4::CreatePerspectiveFieldOfView and
// KIVO::Perspective, for arguments already accepted.
#pragma once

namespace kivo::detail {

// Row-major: [0] = [5] / aspect, [5] = 1 / tan(angle / 2), [10] = zFar / (zNear -
// zFar), [11] = -1, [14] = zNear * zFar / (zNear - zFar), the rest 0.
void PerspectiveElements(float angle, float aspect, float zNear, float zFar, float (&out)[16]);

} // namespace kivo::detail
