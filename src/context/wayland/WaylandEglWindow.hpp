// The wl_egl_window through which EGL draws into a Wayland surface.
#pragma once

#include <cstdint>

struct wl_egl_window;
struct wl_surface;

namespace kivo::detail {

// A new wl_egl_window of `surface` at width x height pixels, or null. One small
// allocation; no request to the compositor.
wl_egl_window* NewEglWindow(wl_surface* surface, std::int32_t width, std::int32_t height) noexcept;

// The size of the buffers EGL makes from the next frame on. No request.
void ResizeEglWindow(wl_egl_window* window, std::int32_t width, std::int32_t height) noexcept;

// Frees the wl_egl_window (its surface, gone or not, is not touched). Null is ignored.
void DestroyEglWindow(wl_egl_window* window) noexcept;

} // namespace kivo::detail
