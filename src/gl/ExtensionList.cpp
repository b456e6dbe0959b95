/*
 * Finds a whole name in a space-separated list.
 */
#include "gl/ExtensionList.hpp"

namespace kivo::detail {

bool ListsName(std::string_view list, std::string_view name) noexcept {
    if (name.empty()) {
        return false;
    }
    // Hits inside longer names are passed over: GL_EXT_texture in "GL_EXT_texture3D
    // GL_EXT_texture" matches only at the second word.
    for (std::size_t at = list.find(name); at != std::string_view::npos;
         at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const std::size_t end = at + name.size();
        const bool ends = end == list.size() || list[end] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

} // namespace kivo::detail
