// The inline bodies of the matrix operations of KIVO on spans (declared in
// kivo/KIVO.hpp): the checks of kivo/detail/Checks.hpp and one kernel
// each, so that a call costs the arithmetic and a few compares (the throws are
// out of line and cold).
#pragma once

#include <cstring>

#include "kivo/KIVO.hpp"
#include "kivo/detail/Checks.hpp"
#include "kivo/detail/FloatOrder.hpp"
#include "kivo/detail/SseLanes.hpp"
#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

inline std::span<float> KIVO::Multiply(std::span<const float> val1, std::span<const float> val2,
                                       std::span<float> dst) {
    constexpr const char* op = "KIVO::Multiply";
    detail::RequireNonNull(val1.data(), op, "val1");
    detail::RequireNonNull(val2.data(), op, "val2");
    detail::RequireNonNull(dst.data(), op, "dst");
    detail::RequireMatrix(val1, op, "val1");
    detail::RequireMatrix(val2, op, "val2");
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        detail::Product(val2.data(), val1.data(), dst.data());
    } else {
        float product[16];
        detail::Product(val2.data(), val1.data(), product);
        detail::WriteShortArray(product, dst, op);
    }
    return dst;
}

// Only elements 12..14 change, so only they are written: elements 12..15 are
// read in one 16-byte load, (x, y, z, 0) added, and the sums of 12 and 13
// stored as one pair of lanes, that of 14 on its own (element 15 is read,
// never written, so a reader of it on another thread does not race).
inline std::span<float> KIVO::Translate(float x, float y, float z, std::span<float> src) {
    detail::RequireMatrix(src, "KIVO::Translate", "src");
    float* m = src.data();
#if defined(__SSE2__)
    const detail::Lanes4 sum = detail::Add(detail::Load4(m + 12), detail::Lanes4{x, y, z, 0});
    std::memcpy(m + 12, &sum, 2 * sizeof(float));
    m[14] = sum[2];
#else
    m[12] = detail::Add(m[12], x);
    m[13] = detail::Add(m[13], y);
    m[14] = detail::Add(m[14], z);
#endif
    return src;
}

inline std::span<float> KIVO::Scale(float x, float y, float z, std::span<float> src) {
    detail::RequireMatrix(src, "KIVO::Scale", "src");
    detail::ScaleRows(x, y, z, src.data());
    return src;
}

inline std::span<float> KIVO::RotateX(float rad, std::span<float> src) {
    detail::RequireMatrix(src, "KIVO::RotateX", "src");
    detail::RotateXRows(rad, src.data());
    return src;
}

inline std::span<float> KIVO::RotateY(float rad, std::span<float> src) {
    detail::RequireMatrix(src, "KIVO::RotateY", "src");
    detail::RotateYRows(rad, src.data());
    return src;
}

inline std::span<float> KIVO::RotateZ(float rad, std::span<float> src) {
    detail::RequireMatrix(src, "KIVO::RotateZ", "src");
    detail::RotateZRows(rad, src.data());
    return src;
}

inline std::span<float> KIVO::LookAt(float eyeX, float eyeY, float eyeZ, float centerX,
                                     float centerY, float centerZ, float upX, float upY, float upZ,
                                     std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::LookAt", "dst");
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        detail::LookAt({eyeX, eyeY, eyeZ}, {centerX, centerY, centerZ}, {upX, upY, upZ},
                       dst.data());
    } else {
        float m[16];
        detail::LookAt({eyeX, eyeY, eyeZ}, {centerX, centerY, centerZ}, {upX, upY, upZ}, m);
        detail::WriteShortArray(m, dst, "KIVO::LookAt");
    }
    return dst;
}

inline std::span<float> KIVO::Ortho(float left, float right, float bottom, float top, float zNear,
                                    float zFar, std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::Ortho", "dst");
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        detail::Ortho(left, right, bottom, top, zNear, zFar, dst.data());
    } else {
        float m[16];
        detail::Ortho(left, right, bottom, top, zNear, zFar, m);
        detail::WriteShortArray(m, dst, "KIVO::Ortho");
    }
    return dst;
}

inline std::span<float> KIVO::Perspective(float fovy, float aspect, float zNear, float zFar,
                                          std::span<float> dst) {
    detail::RequireNonNull(dst.data(), "KIVO::Perspective", "dst");
    const float angle = detail::DegreesToRadians(fovy);
    if (const int refused = Matrix4x4::RefusedPerspectiveArgument(angle, zNear, zFar))
        [[unlikely]] {
        detail::RefusePerspective(refused);
    }
    if (dst.size() >= detail::kMatrixElements) [[likely]] {
        detail::PerspectiveElements(angle, aspect, zNear, zFar, dst.data());
    } else {
        float m[16];
        detail::PerspectiveElements(angle, aspect, zNear, zFar, m);
        detail::WriteShortArray(m, dst, "KIVO::Perspective");
    }
    return dst;
}

// dst is checked before src, and both before anything is written. The
// inversion writes every element, so the old contents of dst do not count.
inline std::span<float> KIVO::Inverse(std::span<const float> src, std::span<float> dst) {
    constexpr const char* op = "KIVO::Inverse";
    detail::RequireNonNull(src.data(), op, "src");
    detail::RequireNonNull(dst.data(), op, "dst");
    if (dst.size() < detail::kMatrixElements) [[unlikely]] {
        detail::ThrowShortArray(op, "dst", dst.size());
    }
    if (src.size() < detail::kMatrixElements) [[unlikely]] {
        detail::ThrowShortArray(op, "src", src.size());
    }
    detail::Invert(src.data(), dst.data());
    return dst;
}

} // namespace kivo
KIVO_DETAIL_EXPORT_END
