// The --window run: an X11 window drawn on Expose and continuously, until Esc or close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Run.hpp"
#include "Scene.hpp"
#include "WindowFrames.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

namespace demo {

using kivo::GL;

namespace {

Display* OpenDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw std::runtime_error("--window needs an X display, and DISPLAY is not set");
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        throw std::runtime_error("--window: cannot open the X display '" + std::string(name) + "'");
    }
    return display;
}

// What the event loop learnt from the events waiting in the queue.
struct Events {
    bool quit = false;
    bool destroyed = false; // the window is gone: nothing more can be drawn
    bool exposed = false;
    int width = 0, height = 0; // new size, 0 when unchanged
};

// The window manager's close request: a WM_PROTOCOLS message carrying WM_DELETE_WINDOW.
struct CloseRequest {
    Atom protocols;
    Atom deleteWindow;
};

Events TakeEvents(Display* display, Window window, const CloseRequest& close, int width, int height,
                  XEvent& lastExpose) {
    Events events;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) { // the last of a group: paint once
                events.exposed = true;
                lastExpose = event;
            }
            break;
        case ConfigureNotify:
            if (event.xconfigure.width != width || event.xconfigure.height != height) {
                width = events.width = event.xconfigure.width;
                height = events.height = event.xconfigure.height;
            }
            break;
        case KeyPress:
            events.quit = events.quit || XLookupKeysym(&event.xkey, 0) == XK_Escape;
            break;
        case ClientMessage:
            events.quit =
                events.quit || (event.xclient.message_type == close.protocols &&
                                static_cast<Atom>(event.xclient.data.l[0]) == close.deleteWindow);
            break;
        case DestroyNotify:
            events.destroyed = events.destroyed || event.xdestroywindow.window == window;
            break;
        default:
            break;
        }
    }
    return events;
}

// Follows a resize, and makes the context current through the paint event of an
// Expose: a paint event draws through the device context of the window being painted.
void Follow(const Events& events, const XEvent& expose, Scene& scene, int& width, int& height) {
    if (events.width != 0) {
        width = events.width;
        height = events.height;
        scene.Resize(width, height);
    }
    if (events.exposed) {
        GL::MakeCurrent(kivo::PaintEventArgs::FromExpose(expose));
    }
}

// --hold: shows frame `frame` until a quit request, redrawing it (at the current
// size) when the window is exposed. Waits for events without drawing in between.
void HoldFrame(Display* display, Window window, const CloseRequest& close, Scene& scene,
               std::int64_t frame, int& width, int& height, XEvent& expose) {
    for (;;) {
        XEvent next;
        XPeekEvent(display, &next); // blocks until an event arrives
        const Events events = TakeEvents(display, window, close, width, height, expose);
        if (events.quit || events.destroyed) {
            return;
        }
        Follow(events, expose, scene, width, height);
        if (events.exposed) {
            scene.Draw(frame);
            GL::SwapBuffers();
        }
    }
}

} // namespace

int RunX11Window(const Options& options) {
    Display* display = OpenDisplay();
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(options.width),
        static_cast<unsigned>(options.height), 0, BlackPixel(display, screen),
        BlackPixel(display, screen));
    // Events first: a property set before would let others act on a window that does
    // not listen yet.
    XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
    CloseRequest close{XInternAtom(display, "WM_PROTOCOLS", False),
                       XInternAtom(display, "WM_DELETE_WINDOW", False)};
    XSetWMProtocols(display, window, &close.deleteWindow, 1);
    XStoreName(display, window, "kivo demo");
    // The process id lets window managers (and the tests) tell which program owns it.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);

    const kivo::NativeWindow handle = kivo::NativeWindow::X11(display, window);
    const auto [hdc, context] = GL::Init(handle);
    if (hdc == 0 || context == 0) {
        throw std::runtime_error("GL::Init() could not make a context current on the window");
    }
    GL::SwapIntervalEXT(1);
    int width = options.width, height = options.height;
    Scene scene(options.texture, width, height);

    XEvent expose{};
    WindowFrames frames(options);
    for (std::int64_t frame = 0;; ++frame) {
        const Events events = TakeEvents(display, window, close, width, height, expose);
        if (events.destroyed) {
            break;
        }
        Follow(events, expose, scene, width, height);
        // Between events the window is drawn continuously, paced by the swap interval.
        // The frame after a quit request is the last one, and the one --out saves.
        const bool last = frames.IsLast(frame, events.quit);
        frames.Present(scene, frame, last, width, height);
        if (last) {
            if (options.hold && !events.quit) {
                HoldFrame(display, window, close, scene, frame, width, height, expose);
            }
            break;
        }
    }
    frames.PrintSummary(width, height);
    // Take the context off the thread before the window goes; the X server frees the
    // window with the connection when the process ends.
    GL::MakeCurrent();
    XUnmapWindow(display, window);
    XFlush(display);
    return 0;
}

} // namespace demo
