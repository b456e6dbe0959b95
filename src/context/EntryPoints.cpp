#include "context/EntryPoints.hpp"

#include <algorithm>

#include "gl/ExtensionList.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {

ContextFeatures::ContextFeatures(int version, bool core, std::string_view names)
    : version(version), core(core) {
    ForEachName(names, [this](std::string_view name) { AddExtension(name); });
    Seal();
}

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

ContextFeatures ReadCurrentFeatures(RawLookupFunction lookup) {
    using GetString = const char* (*)(std::uint32_t name);
    using GetStringi = const char* (*)(std::uint32_t name, std::uint32_t index);
    using GetIntegerv = void (*)(std::uint32_t pname, std::int32_t * data);
    ContextFeatures features;
    const auto getString = reinterpret_cast<GetString>(lookup("glGetString"));
    const auto getStringi = reinterpret_cast<GetStringi>(lookup("glGetStringi"));
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(lookup("glGetIntegerv"));
    if (getString == nullptr || getIntegerv == nullptr) {
        return features;
    }
    if (const char* version = getString(GL::VERSION); version != nullptr) {
        features.version = ParseGlVersion(version);
    }
    if (features.version >= 30 && getStringi != nullptr) {
        std::int32_t count = 0;
        getIntegerv(GL::NUM_EXTENSIONS, &count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (const char* name = getStringi(GL::EXTENSIONS, static_cast<std::uint32_t>(i));
                name != nullptr) {
                features.AddExtension(name);
            }
        }
    } else if (const char* all = getString(GL::EXTENSIONS); all != nullptr) {
        ForEachName(all, [&](std::string_view name) { features.AddExtension(name); });
    }
    features.Seal();
    if (features.version >= 32) {
        std::int32_t mask = 0;
        getIntegerv(GL::CONTEXT_PROFILE_MASK, &mask);
        features.core = (static_cast<std::uint32_t>(mask) & GL::CONTEXT_CORE_PROFILE_BIT) != 0;
    } else if (features.version == 31) {
        features.core = !features.HasExtension("GL_ARB_compatibility");
    }
    return features;
}

bool Offers(const ContextFeatures& features, const CommandInfo& command) noexcept {
    const int since = features.core ? command.core : command.compat;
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
