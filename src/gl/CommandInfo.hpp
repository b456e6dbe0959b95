// What the registry says of one OpenGL command: the versions that offer it and
// the extensions that define that exact name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kivo::detail {

struct CommandInfo {
    std::string_view name;             // "glDrawArraysInstanced"
    std::uint8_t compat;               // first version (major * 10 + minor) offering it; 0: none
    std::uint8_t core;                 // first version whose core profile offers it; 0: none
    std::string_view extensions;       // space-separated, "" for none
    std::string_view compatExtensions; // those of them that define it only in a
                                       // compatibility profile
};

} // namespace kivo::detail
