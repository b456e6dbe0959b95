// Space-separated name lists, as OpenGL and EGL report their extensions.
#pragma once

#include <string_view>

namespace kivo::detail {

// True when `list` holds `name` as a whole word (an empty name never).
bool ListsName(std::string_view list, std::string_view name) noexcept;

// Calls f(name) for each name of `list`, in order.
template <class F>
void ForEachName(std::string_view list, F f) {
    while (!list.empty()) {
        const std::size_t space = list.find(' ');
        if (space != 0) {
            f(list.substr(0, space));
        }
        list = space == std::string_view::npos ? std::string_view{} : list.substr(space + 1);
    }
}

} // namespace kivo::detail
