// The rule that decides whether a context offers an OpenGL command: by the
// version that made that exact name core (in the context's profile), or by an
// extension of the context that defines that exact name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gl/CommandInfo.hpp"

namespace kivo::detail {

// What a context offers: its version, its profile and its extension names.
struct ContextFeatures {
    int version = 0;                     // major * 10 + minor; 0 when unknown
    bool core = false;                   // a core profile (or 3.1 without GL_ARB_compatibility)
    std::vector<std::string> extensions; // sorted

    ContextFeatures() = default;
    // `names` is a space-separated list, as glGetString(GL_EXTENSIONS) gives it.
    ContextFeatures(int version, bool core, std::string_view names);

    void AddExtension(std::string_view name);
    // Sorts the names added with AddExtension.
    void Seal();
    bool HasExtension(std::string_view name) const noexcept;
};

// Parses the leading "major.minor" of a GL_VERSION string; 0 when it has none.
int ParseGlVersion(std::string_view text) noexcept;

// True when the context offers `command`. A core profile leaves out what it
// removed and what an extension defines only for a compatibility profile.
bool Offers(const ContextFeatures& features, const CommandInfo& command) noexcept;

} // namespace kivo::detail
