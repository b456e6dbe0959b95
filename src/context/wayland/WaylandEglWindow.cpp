#include "context/wayland/WaylandEglWindow.hpp"

#include <wayland-egl.h>

namespace kivo::detail {

wl_egl_window* NewEglWindow(wl_surface* surface, std::int32_t width, std::int32_t height) noexcept {
    return wl_egl_window_create(surface, width, height);
}

void ResizeEglWindow(wl_egl_window* window, std::int32_t width, std::int32_t height) noexcept {
    wl_egl_window_resize(window, width, height, 0, 0);
}

void DestroyEglWindow(wl_egl_window* window) noexcept {
    if (window != nullptr) {
        wl_egl_window_destroy(window);
    }
}

} // namespace kivo::detail
