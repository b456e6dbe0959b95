/*
 * Wraps the Xlib queries about visuals, window sizes and connection state. The window and visual
 * queries turn a null display, a zero id or a failed call into 0 or false, and write their out
 * parameters only on success. Apart from these, one callback is kept for the whole process, and a
 * hook registered on each connection calls it when Xlib closes that display.
 */
#include "context/x11/X11Window.hpp"

#include <atomic>
#include <cstdio>
#include <string>

// Xlibint.h (for XESetCloseDisplay) goes last: it defines min and max macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>

namespace kivo::detail {

unsigned long VisualIdOfX11Window(_XDisplay* display, unsigned long window) noexcept {
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 ||
        XGetWindowAttributes(display, window, &attributes) == 0 || attributes.visual == nullptr) {
        return 0;
    }
    return XVisualIDFromVisual(attributes.visual);
}

bool X11VisualById(_XDisplay* display, unsigned long id, X11Visual& out) noexcept {
    if (display == nullptr || id == 0) {
        return false;
    }
    XVisualInfo wanted{};
    // VisualIDMask makes Xlib compare this field alone; the zeros in the others do not narrow the
    // search.
    wanted.visualid = id;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (found == nullptr) {
        return false;
    }
    if (count > 0) {
        // Copied by value, since the list is freed just below.
        out = X11Visual{found->visualid, found->c_class,    found->depth,
                        found->red_mask, found->green_mask, found->blue_mask};
    }
    XFree(found);
    return count > 0;
}

std::string DescribeVisual(const X11Visual& visual) {
    static constexpr const char* kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                               "PseudoColor", "TrueColor", "DirectColor"};
    // Room for "0x", the 16 hex digits of a 64-bit id and the terminating null.
    char id[2 + 16 + 1] = {};
    std::snprintf(id, sizeof id, "0x%lx", visual.id);
    // The table follows the X class numbers, 0 to 5, so class 4 gives TrueColor. The -1 of an
    // unfilled X11Visual must not index it.
    const bool named = visual.visualClass >= 0 && visual.visualClass < 6;
    return std::string("visual ") + id + " (" +
           (named ? kClasses[visual.visualClass] : "unknown class") + ", depth " +
           std::to_string(visual.depth) + ")";
}

bool X11WindowSize(_XDisplay* display, unsigned long window, int& width, int& height) noexcept {
    ::Window root = 0;
    // XGetGeometry needs somewhere to put all of its results, though only the width and height are
    // used.
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (display == nullptr || window == 0 ||
        XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) == 0) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool X11ConnectionLost(_XDisplay* display) noexcept {
    // Xlib marks the connection when its I/O error handler has run (and the
    // application's exit handler returned, XSetIOErrorExitHandler).
    return display != nullptr && (display->flags & XlibDisplayIOError) != 0;
}

std::string X11DisplayName(_XDisplay* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    return name != nullptr ? name : "";
}

namespace {

// There is one callback for every connection: the window system's.
std::atomic<void (*)(Display*)> onClose{nullptr};

int Closing(Display* display, XExtCodes*) {
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it
    // in between.
    if (void (*closing)(Display*) = onClose.load(); closing != nullptr) {
        closing(display);
    }
    return 0;
}

} // namespace

// Each call adds another extension to the connection, so a second call for the same display would
// run the callback twice at its close. The callback is replaced even when false is returned.
bool CallOnClose(_XDisplay* display, void (*closing)(_XDisplay* display)) noexcept {
    onClose.store(closing);
    XExtCodes* codes = XAddExtension(display);
    if (codes == nullptr) {
        return false;
    }
    XESetCloseDisplay(display, codes->extension, &Closing);
    return true;
}

} // namespace kivo::detail
