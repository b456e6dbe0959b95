// The out-of-line throws of the matrix checks in kivo/detail/Checks.hpp: null
// and short arrays, and refused projections.
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "common/Refusal.hpp"
#include "kivo/detail/Checks.hpp"

namespace kivo::detail {

namespace {

[[noreturn]] void ThrowRefusedPerspective(const char* operation, int argument, const char* angle,
                                          const char* zNear, const char* zFar) {
    std::string what;
    switch (argument) {
    case 1:
        what = angle;
        break;
    case 2:
        what = std::string(zNear) + " must be greater than 0";
        break;
    case 3:
        what = std::string(zFar) + " must be greater than 0";
        break;
    default:
        what = std::string(zNear) + " must be less than " + zFar;
        break;
    }
    throw std::out_of_range(Refusal(operation, what));
}

} // namespace

void ThrowNullArray(const char* operation, const char* name) {
    throw std::invalid_argument(Refusal(operation, std::string(name) + " is null"));
}

void ThrowShortArray(const char* operation, const char* name, std::size_t size) {
    throw std::out_of_range(Refusal(operation, std::string(name) + " has " + std::to_string(size) +
                                                   " elements, needs 16"));
}

void WriteShortArray(const float* m, std::span<float> dst, const char* operation) {
    std::memcpy(dst.data(), m, dst.size() * sizeof(float));
    ThrowShortArray(operation, "dst", dst.size());
}

void RefusePerspective(int argument) {
    ThrowRefusedPerspective("KIVO::Perspective", argument,
                            "fovy must be greater than 0 and less than 180 degrees", "zNear",
                            "zFar");
}

void RefusePerspectiveFieldOfView(int argument) {
    ThrowRefusedPerspective("Matrix4x4::CreatePerspectiveFieldOfView", argument,
                            "fieldOfView must be greater than 0 and less than pi",
                            "nearPlaneDistance", "farPlaneDistance");
}

} // namespace kivo::detail
