// The out-of-line throws of the checks in kivo/detail/Checks.hpp, for the
// whole library.
#include <cstring>
#include <stdexcept>
#include <string>

#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {

void ThrowMissingField(const void* field, const char* operation) {
    const char* function = "an entry point";
#define KIVO_DETAIL_NAME_OF(name, result, params, core, extensions)                                \
    if (field == static_cast<const void*>(&GL::name)) {                                            \
        function = #name;                                                                          \
    }
    KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_NAME_OF)
#undef KIVO_DETAIL_NAME_OF
    throw MissingEntryPoint(std::string("GL::") + operation, function);
}

void ThrowCommandNotLoaded(std::size_t index, const char* operation) {
    throw MissingEntryPoint(std::string("GL::") + operation, CommandAt(index).name);
}

void ThrowRemovedCommand(const char* operation, const char* function) {
    throw MissingEntryPoint(std::string("GL::") + operation, function);
}

void ThrowMissingEntryPoint(const char* operation, const char* function) {
    throw MissingEntryPoint(operation, function);
}

void ThrowPointerTooShort(const char* operation, std::size_t needed) {
    throw std::length_error(std::string(operation) + "(): a pointer is the address of one value, " +
                            std::to_string(needed) +
                            " written: pass an array or a std::span of them");
}

void ThrowTooShort(const char* operation, std::size_t needed, std::size_t given) {
    throw std::length_error(std::string(operation) + "(): the array holds " +
                            std::to_string(given) + " elements, " + std::to_string(needed) +
                            " needed");
}

void ThrowTooLarge(const char* operation) {
    throw std::length_error(std::string(operation) +
                            "(): the data needed does not fit in an address-sized count");
}

void ThrowNotAddressSized(const char* operation, const char* what, std::int64_t value, int bits) {
    throw std::length_error(std::string(operation) + "(): " + what + " " + std::to_string(value) +
                            " does not fit in " + std::to_string(bits) +
                            " bits, the width of addresses on this target");
}

void ThrowNegative(const char* operation, const char* what, std::int64_t value) {
    throw std::invalid_argument(std::string(operation) + "(): " + what + " is negative (" +
                                std::to_string(value) + ")");
}

namespace {

// "<operation>(): <what>".
std::string Refusal(const char* operation, const std::string& what) {
    return std::string(operation) + "(): " + what;
}

} // namespace

void ThrowUnterminatedName(const char* operation) {
    throw std::invalid_argument(Refusal(operation, "the name holds no zero byte to end it"));
}

void ThrowOutside(const char* operation, const char* array, std::int64_t index, std::size_t size) {
    throw std::out_of_range(Refusal(operation, std::string(array) + "[" + std::to_string(index) +
                                                   "] is outside an array of " +
                                                   std::to_string(size) + " elements"));
}

// ---- Matrix arrays ----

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
