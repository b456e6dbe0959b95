// The demo's window tests on a real X server (the test command runs Xvfb).
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "DemoScreen.hpp"

// Xlib last: its macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace kivo::testing {
namespace {

// Tests beside this one create and destroy windows all the time: a top-level window
// found by XQueryTree may be gone by the next request. Such errors are not failures.
int IgnoreXError(Display*, XErrorEvent*) {
    // Returning at all is the point: Xlib's default handler ends the process on an error, while
    // the value returned here is ignored. The failed request still reports itself through its own
    // result, a non-Success status, a zero or a null image, and the callers below test for that.
    return 0;
}

// Holds one X connection together with the error handler, which is global to the process rather
// than tied to a connection. Objects of this class must therefore be destroyed in reverse order of
// creation, or a destructor puts back a handler that is out of date.
class X11DemoScreen final : public DemoScreen {
public:
    explicit X11DemoScreen(Display* display)
        : display_(display), previousHandler_(XSetErrorHandler(&IgnoreXError)) {}
    ~X11DemoScreen() override {
        // Closing the connection still syncs with the server and can deliver late errors, so the
        // ignoring handler stays installed until that is done.
        XCloseDisplay(display_);
        XSetErrorHandler(previousHandler_);
    }
    // A copy would close the same connection a second time.
    X11DemoScreen(const X11DemoScreen&) = delete;
    X11DemoScreen& operator=(const X11DemoScreen&) = delete;

    // The top-level window whose _NET_WM_PID is `pid`, once it is mapped.
    WindowId FindWindowOf(pid_t pid) override {
        const Atom wmPid = XInternAtom(display_, "_NET_WM_PID", False);
        // 3000 attempts with 10 ms between them give the window about 30 s to appear.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            // Asked anew on each attempt, as windows come and go. On failure `count` stays 0 and
            // `children` null, so the loop below is skipped.
            XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
            Window found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* value = nullptr;
                if (XGetWindowProperty(display_, children[i], wmPid, 0, 1, False, XA_CARDINAL,
                                       &type, &format, &items, &after, &value) == Success &&
                    value != nullptr) {
                    // Xlib delivers 32-bit property items as C longs, even where a long has 64
                    // bits, hence the cast. The item count is tested first because a property of
                    // another type comes back with no items.
                    if (items == 1 && *reinterpret_cast<unsigned long*>(value) ==
                                          static_cast<unsigned long>(pid)) {
                        found = children[i];
                    }
                    XFree(value);
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            XWindowAttributes attributes{};
            // A window that matches but is not yet viewable, or has vanished since the query,
            // leads to another attempt. Requests such as XGetImage need it viewable.
            if (found != 0 && XGetWindowAttributes(display_, found, &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    void Raise(WindowId window) override {
        XSetWindowAttributes attributes{};
        // Asks the server to keep the window's contents even while other windows cover it. The
        // CWBackingStore mask makes the server ignore the other, zeroed attributes.
        attributes.backing_store = Always;
        XChangeWindowAttributes(display_, window, CWBackingStore, &attributes);
        XRaiseWindow(display_, window);
        XFlush(display_);
    }

    // Read with XGetImage after an XSync.
    Picture Screenshot(WindowId window, int width, int height) override {
        // Waits until the server has handled the earlier requests, such as the one from Raise,
        // before the pixels are read.
        XSync(display_, False);
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        // The request fails, for example, when the rectangle reaches outside the window. The
        // caller then gets a default Picture and can poll again.
        if (image == nullptr) {
            return {};
        }
        Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
        auto channel = [](unsigned long pixel, unsigned long mask) {
            // Shifts mask and pixel together until the mask starts at bit 0: pixel 0x123456 with
            // mask 0xff00 ends as 0x1234 & 0xff = 0x34. The result is not scaled, so the full 0 to
            // 255 range needs 8-bit masks.
            while (mask != 0 && (mask & 1) == 0) {
                mask >>= 1;
                pixel >>= 1;
            }
            return static_cast<std::uint8_t>(pixel & mask);
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &picture.bgra[(std::size_t(y) * width + x) * 4];
                out[0] = channel(pixel, image->blue_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->red_mask);
                out[3] = 255;
            }
        }
        XDestroyImage(image);
        return picture;
    }

    void Resize(WindowId window, int width, int height) override {
        XResizeWindow(display_, window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XFlush(display_);
    }

    void SendEscape(WindowId window) override {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display_;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display_);
        event.xkey.same_screen = True;
        // Key events carry keycodes, not symbols, so Escape is looked up in the server's current
        // keyboard mapping.
        event.xkey.keycode = XKeysymToKeycode(display_, XK_Escape);
        // With an empty event mask the event goes to the client that created the window, whatever
        // events it selected.
        XSendEvent(display_, window, False, 0, &event);
        XFlush(display_);
    }

    void SendCloseRequest(WindowId window) override {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        // This is the message a window manager sends when the user closes a window: the client is
        // asked to quit, and its connection is not cut.
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        XSendEvent(display_, window, False, 0, &event);
        XFlush(display_);
    }

private:
    Display* display_;
    int (*previousHandler_)(Display*, XErrorEvent*);
};

} // namespace

// Has three outcomes: null with `whyNot` filled when DISPLAY is unset or empty, so that a test can
// skip; an exception when a display is named but cannot be opened; otherwise a screen that owns
// the connection.
std::unique_ptr<DemoScreen> OpenDemoScreen(std::string& whyNot) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        whyNot = "no X display; the test command runs these under Xvfb";
        return nullptr;
    }
    // Null makes Xlib read DISPLAY itself, the variable checked above.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw std::runtime_error(std::string("cannot open ") + name);
    }
    return std::make_unique<X11DemoScreen>(display);
}

} // namespace kivo::testing
