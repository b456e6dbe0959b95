// What the current context is: GL::Version, GL::HasExtension, GL::GetString(i).
#include <cstring>
#include <ostream>
#include <string>

#include "gl/CommandTable.hpp"
#include "gl/ContextFeatures.hpp"
#include "gl/ExtensionList.hpp"
#include "gl/LinkedFunctions.hpp"
#include "kivo/GL.hpp"

namespace kivo {

namespace {

const char* Text(const std::uint8_t* text) {
    return reinterpret_cast<const char*>(text);
}

} // namespace

// A null or unparsable version string leaves the result at its defaults.
ContextVersion GL::Version() {
    ContextVersion result;
    const std::uint8_t* text = detail::gl11::glGetString(VERSION);
    const int version = text != nullptr ? detail::ParseGlVersion(Text(text)) : 0;
    if (version == 0) {
        return result;
    }
    result.major = version / 10;
    result.minor = version % 10;
    // The profile mask exists from 3.2 on. A 3.1 context has none, so there the absence of
    // GL_ARB_compatibility marks it as core; below that the profile keeps its default.
    if (version >= 32) {
        std::int32_t mask = 0;
        detail::gl11::glGetIntegerv(CONTEXT_PROFILE_MASK, &mask);
        const auto bits = static_cast<std::uint32_t>(mask);
        result.profile =
            (bits & CONTEXT_CORE_PROFILE_BIT) != 0 ? Profile::Core : Profile::Compatibility;
    } else if (version == 31 && !HasExtension("GL_ARB_compatibility")) {
        result.profile = Profile::Core;
    }
    return result;
}

// Asks the context anew on each call. From 3.0 on, with glGetStringi in this thread's table, it
// compares name by name; otherwise it searches the single space-separated string.
bool GL::HasExtension(std::string_view name) {
    const std::uint8_t* text = detail::gl11::glGetString(VERSION);
    if (text == nullptr || name.empty()) {
        return false;
    }
    // Read without KIVO_COMMAND, which would throw: a null address here only selects the
    // single-string path below.
    const auto getStringi = detail::LoadedCommand(detail::command::glGetStringi);
    if (detail::ParseGlVersion(Text(text)) >= 30 && getStringi != nullptr) {
        std::int32_t count = 0;
        detail::gl11::glGetIntegerv(NUM_EXTENSIONS, &count);
        for (std::int32_t i = 0; i < count; ++i) {
            const auto* each = reinterpret_cast<registry::glGetStringi>(getStringi)(
                EXTENSIONS, static_cast<std::uint32_t>(i));
            if (each != nullptr && name == Text(each)) {
                return true;
            }
        }
        return false;
    }
    const std::uint8_t* all = detail::gl11::glGetString(EXTENSIONS);
    return all != nullptr && detail::ListsName(Text(all), name);
}

GLString GL::GetString(std::uint32_t name) {
    return GLString(detail::gl11::glGetString(name));
}

// Throws MissingEntryPoint when this thread's table has no glGetStringi, for instance because
// GL::GetProcAddress has not filled it yet.
GLString GL::GetStringi(std::uint32_t name, std::uint32_t index) {
    return GLString(KIVO_COMMAND(glGetStringi)(name, index));
}

std::ostream& operator<<(std::ostream& out, GLString text) {
    return out << text.view();
}

} // namespace kivo
