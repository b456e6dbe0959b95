// The out-of-line throws of the checks in kivo/detail/Checks.hpp.
#include <stdexcept>
#include <string>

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

void ThrowTooShort(const char* operation, std::size_t needed, std::size_t given) {
    throw std::length_error(std::string(operation) + "(): the array holds " +
                            std::to_string(given) + " elements, " + std::to_string(needed) +
                            " needed");
}

void ThrowTooLarge(const char* operation) {
    throw std::length_error(std::string(operation) +
                            "(): the data needed does not fit in an address-sized count");
}

void ThrowNegative(const char* operation, const char* what, std::int64_t value) {
    throw std::invalid_argument(std::string(operation) + "(): " + what + " is negative (" +
                                std::to_string(value) + ")");
}

} // namespace kivo::detail
