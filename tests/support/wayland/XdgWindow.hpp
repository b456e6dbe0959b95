// A test's Wayland client: a connection with the globals its windows need, and
// xdg-shell toplevel windows whose wl_surface the tests hand to kivo.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "kivo/Window.hpp"

struct wl_callback;
struct wl_compositor;
struct wl_registry;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

namespace kivo::testing {

class WaylandClient {
public:
    // Connects to the compositor at `socket` (a full path) and binds wl_compositor
    // and xdg_wm_base. Throws std::runtime_error when it cannot.
    explicit WaylandClient(const std::string& socket);
    // Disconnects (windows of the connection must be gone first).
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    wl_display* Display() const noexcept { return display_; }
    wl_compositor* Compositor() const noexcept { return compositor_; }
    xdg_wm_base* Shell() const noexcept { return shell_; }

    // Dispatches the connection's events until `done()` holds (true), the
    // connection fails or `timeout` passes (false).
    bool DispatchUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void Close() noexcept;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    xdg_wm_base* shell_ = nullptr;
};

// A toplevel window of `client`: its surface, made a toplevel and configured,
// ready for its first buffer.
class XdgWindow {
public:
    XdgWindow(WaylandClient& client, const std::string& title);
    ~XdgWindow();
    XdgWindow(const XdgWindow&) = delete;
    XdgWindow& operator=(const XdgWindow&) = delete;

    wl_surface* Surface() const noexcept { return surface_; }
    // The kivo handle of the surface at width x height.
    NativeWindow Handle(std::int32_t width, std::int32_t height) const noexcept {
        return NativeWindow::Wayland(client_.Display(), surface_, width, height);
    }
    // Destroys the toplevel and the surface now (the destructor then does nothing).
    void Destroy() noexcept;

    // Asks for a frame callback with the next commit of the surface.
    void RequestFrame();
    // Frame callbacks that have come (dispatch the connection to receive them).
    int FramesDone() const noexcept { return framesDone_; }

private:
    WaylandClient& client_;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wl_callback* frame_ = nullptr;
    bool configured_ = false;
    int framesDone_ = 0;

    friend struct XdgWindowListeners;
};

} // namespace kivo::testing
