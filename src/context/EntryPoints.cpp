/*
 * Decides whether a context offers a listed function. ParseGlVersion turns the version text into
 * one number, which Offers compares with a row's core version before it tries the row's extensions
 * through HasExtension.
 */
#include "context/EntryPoints.hpp"

namespace kivo::detail {

const EntryPointRow* FindEntryPoint(std::string_view name) noexcept {
    for (const EntryPointRow& row : kEntryPointRows) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

bool ContextFeatures::HasExtension(std::string_view name) const noexcept {
    if (name.empty()) {
        return false;
    }
    // A hit counts only between spaces: "GL_EXT_texture" inside " GL_EXT_texture3D " is followed
    // by '3', so the search goes on one character later.
    for (std::size_t at = extensions.find(name); at != std::string::npos;
         at = extensions.find(name, at + 1)) {
        const bool startsWord = at > 0 && extensions[at - 1] == ' ';
        const std::size_t end = at + name.size();
        const bool endsWord = end < extensions.size() && extensions[end] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

int ParseGlVersion(std::string_view text) noexcept {
    auto digits = [&text](std::size_t& at) {
        int value = 0;
        const std::size_t start = at;
        // The limit stops at four digits, so the value cannot overflow.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 1000) {
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        return at > start ? value : -1;
    };
    std::size_t at = 0;
    const int major = digits(at);
    if (major <= 0 || at >= text.size() || text[at] != '.') {
        return 0;
    }
    ++at;
    const int minor = digits(at);
    // A minor of 10 or more would run into the major: "4.6.0" gives 46, but "4.10" gives 0 instead
    // of 50.
    if (minor < 0 || minor > 9) {
        return 0;
    }
    return major * 10 + minor;
}

bool Offers(const ContextFeatures& features, const EntryPointRow& row) noexcept {
    // Core 0 must be skipped, or every version would reach it.
    if (row.core != 0 && features.version >= row.core) {
        return true;
    }
    std::string_view rest = row.extensions;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view name = rest.substr(0, space);
        if (features.HasExtension(name)) {
            return true;
        }
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    return false;
}

} // namespace kivo::detail
