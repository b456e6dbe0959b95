/*
 * Opens a Wayland connection and creates xdg-shell toplevels on it without attaching a buffer. The
 * client collects its globals in one roundtrip; a window then commits its bare surface and
 * dispatches events until the compositor has configured it. Listeners get the window as their data
 * pointer and record what arrived in its fields, which change only while the connection is
 * dispatched. A window keeps a reference to its client, so the client must outlive it.
 */
#include "support/wayland/XdgWindow.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "xdg-shell-client-protocol.h"

namespace kivo::testing {

// A friend of XdgWindow, so that these C callbacks can write its private state.
struct XdgWindowListeners {
    static void Configure(void* data, xdg_surface* surface, std::uint32_t serial) {
        // xdg-shell demands this acknowledgement before the first buffer may be committed.
        xdg_surface_ack_configure(surface, serial);
        static_cast<XdgWindow*>(data)->configured_ = true;
    }
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
        auto* window = static_cast<XdgWindow*>(data);
        wl_callback_destroy(callback);
        // Clearing frame_ lets RequestFrame ask for the next callback and keeps Destroy from
        // destroying this one again.
        if (window->frame_ == callback) {
            window->frame_ = nullptr;
        }
        ++window->framesDone_;
    }
};

namespace {

// A compositor may treat a client that leaves pings unanswered as hung.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
constexpr xdg_wm_base_listener kShellListener = {&Ping};

struct Globals {
    wl_compositor* compositor = nullptr;
    xdg_wm_base* shell = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        globals->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        globals->shell =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

// The toplevel events need no reaction here, but each slot needs a function: libwayland aborts
// when an event arrives for a null one.
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener kToplevelListener = {&ToplevelConfigure, &ToplevelClose,
                                                     &ToplevelBounds, &ToplevelCapabilities};

constexpr xdg_surface_listener kSurfaceListener = {&XdgWindowListeners::Configure};
constexpr wl_callback_listener kFrameListener = {&XdgWindowListeners::FrameDone};

} // namespace

WaylandClient::WaylandClient(const std::string& socket) {
    display_ = wl_display_connect(socket.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to the Wayland compositor at " + socket);
    }
    Globals globals;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, &globals);
    // The registry announces its globals before the roundtrip's reply, so Global has seen them all
    // when this returns.
    wl_display_roundtrip(display_);
    compositor_ = globals.compositor;
    shell_ = globals.shell;
    if (compositor_ == nullptr || shell_ == nullptr) {
        // The destructor does not run when the constructor throws, so the connection is released
        // here.
        Close();
        throw std::runtime_error("the compositor at " + socket +
                                 " offers no wl_compositor or no xdg_wm_base");
    }
    xdg_wm_base_add_listener(shell_, &kShellListener, nullptr);
}

WaylandClient::~WaylandClient() {
    Close();
}

// Proxies go before the connection they belong to. Each pointer is reset, so members that were
// never bound or are already closed are skipped.
void WaylandClient::Close() noexcept {
    if (shell_ != nullptr) {
        xdg_wm_base_destroy(shell_);
        shell_ = nullptr;
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
        compositor_ = nullptr;
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
        display_ = nullptr;
    }
}

bool WaylandClient::DispatchUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (wl_display_dispatch_pending(display_) < 0) {
            return false;
        }
        // The events just dispatched may have met the condition; polling now could wait for an
        // event that never comes.
        if (done()) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // Reads what has come, without taking events another thread's queue waits for.
        while (wl_display_prepare_read(display_) != 0) {
            // wl_display_prepare_read refuses while events are still queued, so they are
            // dispatched until it succeeds.
            if (wl_display_dispatch_pending(display_) < 0) {
                return false;
            }
        }
        // Requests still in the buffer must go out before the wait, or the compositor has nothing
        // to answer.
        wl_display_flush(display_);
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            // This only queues the events; their listeners run in the next pass. A successful
            // prepare must end in a read or a cancel, otherwise other reading threads would block.
            if (wl_display_read_events(display_) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(display_);
            // A timeout or an interrupted poll goes round again, where the remaining time is
            // worked out anew.
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
    }
    return true;
}

XdgWindow::XdgWindow(WaylandClient& client, const std::string& title) : client_(client) {
    surface_ = wl_compositor_create_surface(client.Compositor());
    xdgSurface_ = xdg_wm_base_get_xdg_surface(client.Shell(), surface_);
    xdg_surface_add_listener(xdgSurface_, &kSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, title.c_str());
    // The first commit carries no buffer; it is what makes the compositor send the initial
    // configure.
    wl_surface_commit(surface_);
    if (!client.DispatchUntil([this] { return configured_; })) {
        Destroy();
        throw std::runtime_error("the toplevel '" + title + "' was never configured");
    }
}

XdgWindow::~XdgWindow() {
    Destroy();
}

// Goes from the role objects down to the surface, the order xdg-shell requires. A pending frame
// callback goes too, since its listener holds a pointer to this window.
void XdgWindow::Destroy() noexcept {
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
        frame_ = nullptr;
    }
    if (toplevel_ != nullptr) {
        xdg_toplevel_destroy(toplevel_);
        toplevel_ = nullptr;
    }
    if (xdgSurface_ != nullptr) {
        xdg_surface_destroy(xdgSurface_);
        xdgSurface_ = nullptr;
    }
    if (surface_ != nullptr) {
        wl_surface_destroy(surface_);
        surface_ = nullptr;
    }
    // Sends the destroy requests now, as nothing may dispatch or flush the connection for a while.
    wl_display_flush(client_.Display());
}

// At most one callback is pending: calls made before it arrives add nothing. The request takes
// effect with the next commit, which is left to whoever draws.
void XdgWindow::RequestFrame() {
    if (frame_ == nullptr) {
        frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_, &kFrameListener, this);
    }
}

} // namespace kivo::testing
