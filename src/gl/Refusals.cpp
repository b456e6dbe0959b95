// The out-of-line throws of the entry-point checks in kivo/detail/Checks.hpp:
// a command or entry point the current context does not offer.
#include <string>

#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {

// Finds the entry point's name by comparing the address of the field with that of each listed GL
// member. A field outside the list is reported as "an entry point".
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

// Here the name comes from the registry row, so index must be below CommandCount().
void ThrowCommandNotLoaded(std::size_t index, const char* operation) {
    throw MissingEntryPoint(std::string("GL::") + operation, CommandAt(index).name);
}

void ThrowRemovedCommand(const char* operation, const char* function) {
    throw MissingEntryPoint(std::string("GL::") + operation, function);
}

// Takes operation as it stands, while the other throws here put "GL::" in front of it.
void ThrowMissingEntryPoint(const char* operation, const char* function) {
    throw MissingEntryPoint(operation, function);
}

} // namespace kivo::detail
