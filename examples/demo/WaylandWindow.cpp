// The --window run on Wayland: an xdg-shell toplevel whose wl_surface kivo draws
// into, drawn continuously (paced by the compositor's frame callbacks through
// the swap interval) until Esc, the close request, or the given number of frames.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Run.hpp"
#include "Scene.hpp"
#include "WindowFrames.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"
#include "xdg-shell-client-protocol.h"

namespace demo {

using kivo::GL;

namespace {

// What the event handlers learnt, and the globals they bound.
struct Client {
    // Filled in by Global. The run cannot start without compositor and shell; without a seat it
    // merely gets no key events.
    wl_compositor* compositor = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    // Turns true at the first xdg_surface configure. xdg-shell forbids giving the surface a buffer
    // before that, so GL setup waits for it.
    bool configured = false;
    // Once set it stays set, so a request that arrives between two frames is not lost.
    bool quit = false;
    int width = 0, height = 0;               // the size to draw at
    int pendingWidth = 0, pendingHeight = 0; // from the toplevel's configure, 0: ours
};

// The pong must return the ping's serial; a client that does not answer may be treated as hung.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
constexpr xdg_wm_base_listener kShellListener = {&Ping};

// The descriptor belongs to the receiver, so without the close each keymap event would leak one.
void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    ::close(fd); // keys are told apart by their evdev codes: no keymap needed
}
// Events of no interest still get an empty handler, because libwayland aborts when an event
// arrives for a null listener entry.
void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
         std::uint32_t state) {
    auto* client = static_cast<Client*>(data);
    // The release of Esc does not count, and the or keeps an earlier request to quit.
    client->quit = client->quit || (key == KEY_ESC && state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t) {}
void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
constexpr wl_keyboard_listener kKeyboardListener = {&Keymap, &Enter,     &Leave,
                                                    &Key,    &Modifiers, &RepeatInfo};

void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* client = static_cast<Client*>(data);
    // The compositor sends this event again when devices come or go; the null check keeps a second
    // keyboard object from being made.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && client->keyboard == nullptr) {
        client->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(client->keyboard, &kKeyboardListener, client);
    }
}
void SeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {&Capabilities, &SeatName};

// Runs once for each global the compositor announces. The number in name identifies the global for
// the bind, while the interface string tells its type.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* client = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        client->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client->shell =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client->shell, &kShellListener, client);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && client->seat == nullptr) {
        // With several seats, the first one announced is kept and the others are ignored.
        client->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(client->seat, &kSeatListener, client);
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

// Ends a configure sequence: the toplevel's size came just before and is applied only here, after
// the ack. A pending 1024 x 768 becomes the drawing size, while 0 in either direction leaves the
// size as it was.
void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* client = static_cast<Client*>(data);
    xdg_surface_ack_configure(surface, serial);
    client->configured = true;
    if (client->pendingWidth > 0 && client->pendingHeight > 0) {
        client->width = client->pendingWidth;
        client->height = client->pendingHeight;
    }
}
constexpr xdg_surface_listener kSurfaceListener = {&SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
    auto* client = static_cast<Client*>(data);
    client->pendingWidth = width;
    client->pendingHeight = height;
}
// Nothing is torn down here; the frame loop sees the flag, draws one last frame and leaves.
void Close(void* data, xdg_toplevel*) {
    static_cast<Client*>(data)->quit = true;
}
void Bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
// Shares its name with the seat's handler; the function pointer type in each listener selects the
// matching overload.
void Capabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener kToplevelListener = {&ToplevelConfigure, &Close, &Bounds,
                                                     &Capabilities};

// Handles the events that have come, without waiting (block: waits for one first).
bool TakeEvents(wl_display* display, bool block) {
    // Dispatch also flushes pending requests before it sleeps. A negative result means the
    // connection failed, which callers see as false.
    if (block) {
        return wl_display_dispatch(display) >= 0;
    }
    // Preparing to read fails while events are still queued, so the queue is emptied first. Once
    // it succeeds, it must be paired with either a read or a cancel.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    // Sends out queued requests, such as pongs and acks, that the compositor may be waiting for.
    wl_display_flush(display);
    // A timeout of 0 makes poll return at once, so drawing is not held up when nothing has
    // arrived.
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) {
            return false;
        }
    } else {
        // Gives up the announced read; left open, it would make other threads reading this display
        // wait.
        wl_display_cancel_read(display);
    }
    // Reading only puts events in the queue; their handlers run here.
    return wl_display_dispatch_pending(display) >= 0;
}

} // namespace

int RunWaylandWindow(const Options& options) {
    // A null name lets libwayland choose the display from the environment.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        throw std::runtime_error(
            name == nullptr || *name == '\0'
                ? std::string("--wayland: cannot connect to a Wayland compositor "
                              "(WAYLAND_DISPLAY is not set)")
                : "--wayland: cannot connect to the Wayland compositor '" + std::string(name) +
                      "'");
    }
    // The listeners keep this object's address, so it has to outlive every dispatch below.
    Client client;
    client.width = options.width;
    client.height = options.height;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &client);
    // Returns once the compositor has answered, by which time Global has run for the globals that
    // exist now.
    wl_display_roundtrip(display);
    if (client.compositor == nullptr || client.shell == nullptr) {
        wl_display_disconnect(display);
        throw std::runtime_error("--wayland: the compositor offers no xdg-shell toplevels");
    }
    wl_surface* surface = wl_compositor_create_surface(client.compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(client.shell, surface);
    xdg_surface_add_listener(xdgSurface, &kSurfaceListener, &client);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &client);
    xdg_toplevel_set_title(toplevel, "kivo demo");
    xdg_toplevel_set_app_id(toplevel, "kivo_demo");
    // A commit without a buffer asks for the first configure, so the roles and listeners are set
    // up before it.
    wl_surface_commit(surface);
    while (!client.configured && wl_display_dispatch(display) >= 0) {
    }

    // A Wayland surface has no size of its own: kivo is told it, now and on every change.
    const kivo::NativeWindow handle =
        kivo::NativeWindow::Wayland(display, surface, client.width, client.height);
    const auto [hdc, context] = GL::Init(handle);
    if (hdc == 0 || context == 0) {
        throw std::runtime_error("GL::Init() could not make a context current on the surface: " +
                                 GL::LastError());
    }
    GL::SwapIntervalEXT(1);
    // The size the scene is set up for, kept apart from client's so that follow can spot a change.
    int width = client.width, height = client.height;
    Scene scene(options.texture, width, height);
    auto follow = [&] {
        if (client.width != width || client.height != height) {
            width = client.width;
            height = client.height;
            // The surface takes its new size before the viewport and projection are matched to it.
            GL::ResizeWindow(handle, width, height);
            scene.Resize(width, height);
        }
    };

    WindowFrames frames(options);
    bool connected = true;
    for (std::int64_t frame = 0;; ++frame) {
        // Events come before drawing, so a new size or a quit request already affects this frame.
        connected = TakeEvents(display, false);
        follow();
        // The frame after a quit request is the last one, and the one --out saves.
        const bool last = frames.IsLast(frame, !connected || client.quit);
        frames.Present(scene, frame, last, width, height);
        if (last) {
            // --hold: the last frame stays, drawn again at each new size, until a quit.
            while (connected && options.hold && !client.quit) {
                // Blocks until something happens, so holding the frame does not redraw
                // continuously.
                connected = TakeEvents(display, true);
                if (client.width != width || client.height != height) {
                    follow();
                    // The unchanged frame number gives the same pose at the new size.
                    scene.Draw(frame);
                    GL::SwapBuffers();
                }
            }
            break;
        }
    }
    frames.PrintSummary(width, height);
    // Take the context off the thread. The compositor frees the surface with the
    // connection when the process ends; a program that goes on calls
    // GL::ForgetWindow(handle) before wl_surface_destroy and wl_display_disconnect.
    GL::MakeCurrent();
    return 0;
}

} // namespace demo
