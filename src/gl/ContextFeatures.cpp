/*
 * Turns a context's version text and extension names into facts that can be queried, and decides
 * from them whether a command is offered. Names are collected first and then sorted by Seal; only
 * after that can HasExtension find them by binary search. Offers tries the version first and falls
 * back to the extensions.
 */
#include "gl/ContextFeatures.hpp"

#include <algorithm>

#include "gl/ExtensionList.hpp"

namespace kivo::detail {

ContextFeatures::ContextFeatures(int version, bool core, std::string_view names)
    : version(version), core(core) {
    ForEachName(names, [this](std::string_view name) { AddExtension(name); });
    Seal();
}

// Leaves the list unsorted, so Seal must run again before the next HasExtension.
void ContextFeatures::AddExtension(std::string_view name) {
    extensions.emplace_back(name);
}

void ContextFeatures::Seal() {
    std::sort(extensions.begin(), extensions.end());
}

bool ContextFeatures::HasExtension(std::string_view name) const noexcept {
    return !name.empty() &&
           std::binary_search(extensions.begin(), extensions.end(), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

// Text after the minor number is ignored: "4.6.0 Vendor" gives 46. "4.10" gives 0, since a
// two-digit minor does not fit major * 10 + minor.
int ParseGlVersion(std::string_view text) noexcept {
    auto digits = [&text](std::size_t& at) {
        int value = 0;
        const std::size_t start = at;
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
    if (minor < 0 || minor > 9) {
        return 0;
    }
    return major * 10 + minor;
}

bool Offers(const ContextFeatures& features, const CommandInfo& command) noexcept {
    const int since = features.core ? command.core : command.compat;
    // A since of 0 means that no version counts for this profile, which leaves only the
    // extensions.
    if (since != 0 && features.version >= since) {
        return true;
    }
    bool offered = false;
    ForEachName(command.extensions, [&](std::string_view name) {
        const bool compatOnly = ListsName(command.compatExtensions, name);
        if (!offered && !(features.core && compatOnly) && features.HasExtension(name)) {
            offered = true;
        }
    });
    return offered;
}

} // namespace kivo::detail
