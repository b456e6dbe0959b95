#include "kivo/GL.hpp"

#include <string>

namespace kivo {

namespace {
std::string describe(std::string_view operation, std::string_view function) {
    std::string text;
    text.reserve(operation.size() + function.size() + 96);
    text.append(operation).append("(): ").append(function);
    text.append(" is not loaded: the current OpenGL context does not offer it, or GL::Init has "
                "not run");
    return text;
}
} // namespace

MissingEntryPoint::MissingEntryPoint(std::string_view operation, std::string_view function)
    : std::runtime_error(describe(operation, function)), function_(function) {}

} // namespace kivo
