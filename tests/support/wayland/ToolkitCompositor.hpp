// What every toolkit test on Wayland does with the toolkit's window: a private
// weston that the toolkit finds through the environment, kivo drawing a frame
// into the window's own wl_surface, and the compositor's output read back
// after the swap. The Wayland counterpart of tests/toolkits/ToolkitScreen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/wayland/Weston.hpp"

struct wl_display;
struct wl_surface;

namespace kivo::testing {

// A surface's size in pixels, as its toolkit reports it.
struct PixelSize {
    int width = 0;
    int height = 0;
};

class ToolkitCompositor {
public:
    // Why weston cannot run here (the test skips), or empty.
    static std::string WhyNot() { return Weston::WhyNot(); }

    // Starts weston and points WAYLAND_DISPLAY, XDG_RUNTIME_DIR and the toolkits'
    // backend choices (GDK_BACKEND, QT_QPA_PLATFORM) at it: make it before the
    // toolkit starts. Each toolkit test is a process of its own.
    ToolkitCompositor();
    // Shuts kivo down and stops weston. A test whose toolkit disconnects first
    // calls GL::Shutdown itself before that (also when a step failed).
    ~ToolkitCompositor();
    ToolkitCompositor(const ToolkitCompositor&) = delete;
    ToolkitCompositor& operator=(const ToolkitCompositor&) = delete;

    const Weston& Compositor() const noexcept { return weston_; }

    // One frame into `surface` at `size`: GL::Init on the first, GL::ResizeWindow
    // and GL::MakeCurrent after; a clear to `rgb` (0xRRGGBB, opaque), a swap.
    // Then expects the output to show `rgb` as a filled area of that size.
    void DrawAndExpect(wl_display* display, wl_surface* surface, PixelSize size, std::uint32_t rgb);

    // What every toolkit's surface goes through: drawn `first` at `shown`;
    // resized by `resize` (through the toolkit, returning the size the toolkit
    // then reports), which must give kResizedWidth x kResizedHeight, and drawn
    // `second`; then forgotten by kivo, before the toolkit destroys the surface.
    void DrawFollowingAResize(wl_display* display, wl_surface* surface, PixelSize shown,
                              const std::function<PixelSize()>& resize, std::uint32_t first,
                              std::uint32_t second);

    static constexpr int kWidth = 160, kHeight = 120;
    static constexpr int kResizedWidth = 240, kResizedHeight = 90;

private:
    Weston weston_;
    wl_surface* drawn_ = nullptr; // the surface GL::Init was made on
    PixelSize drawnSize_;         // its size in its handle
};

} // namespace kivo::testing
