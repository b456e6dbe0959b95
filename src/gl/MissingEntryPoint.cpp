/*
 * Composes the exception's text from the operation, the function and the reason that WhyNotLoaded
 * gives.
 */
#include <string>

#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo {

namespace {
std::string Describe(std::string_view operation, std::string_view function) {
    std::string text;
    text.append(operation).append("(): ").append(function).append(" is not loaded: ");
    text.append(detail::WhyNotLoaded(function));
    return text;
}
} // namespace

// The reason is worked out at construction, so it describes the table this thread used then.
MissingEntryPoint::MissingEntryPoint(std::string_view operation, std::string_view function)
    : std::runtime_error(Describe(operation, function)), function_(function) {}

MissingEntryPoint::~MissingEntryPoint() = default;

} // namespace kivo
