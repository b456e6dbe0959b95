// The entry-point list as data, and the rule that decides whether a context
// offers one of its functions.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "kivo/detail/EntryPoints.hpp"

namespace kivo::detail {

struct EntryPointRow {
    std::string_view name;
    int core;                    // major * 10 + minor; 0: never core
    std::string_view extensions; // space-separated
};

#define KIVO_DETAIL_ROW(name, result, params, core, extensions)                                    \
    EntryPointRow{#name, core, extensions},
inline constexpr std::array kEntryPointRows{KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_ROW)};
#undef KIVO_DETAIL_ROW

// The row of `name` (exact match), or null for a name outside the list.
const EntryPointRow* FindEntryPoint(std::string_view name) noexcept;

// What a context offers: its version and its extension names.
struct ContextFeatures {
    int version = 0;        // major * 10 + minor; 0 when unknown
    std::string extensions; // each name preceded and followed by one space

    bool HasExtension(std::string_view name) const noexcept;
};

// Parses the leading "major.minor" of a GL_VERSION string; 0 when it has none.
int ParseGlVersion(std::string_view text) noexcept;

// True when the context reaches `row`'s core version or has one of its extensions.
bool Offers(const ContextFeatures& features, const EntryPointRow& row) noexcept;

} // namespace kivo::detail
