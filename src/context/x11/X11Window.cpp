#include "context/x11/X11Window.hpp"

#include <atomic>

// Xlibint.h (for XESetCloseDisplay) goes last: it defines min and max macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace kivo::detail {

unsigned long VisualIdOfX11Window(_XDisplay* display, unsigned long window) noexcept {
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 ||
        XGetWindowAttributes(display, window, &attributes) == 0 || attributes.visual == nullptr) {
        return 0;
    }
    return XVisualIDFromVisual(attributes.visual);
}

bool X11WindowExists(_XDisplay* display, unsigned long window) noexcept {
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    return display != nullptr && window != 0 &&
           XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

namespace {

// There is one callback for every connection: the window system's.
std::atomic<void (*)(Display*)> onClose{nullptr};

int Closing(Display* display, XExtCodes*) {
    if (void (*closing)(Display*) = onClose.load(); closing != nullptr) {
        closing(display);
    }
    return 0;
}

} // namespace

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
