/*
 * Asks the X server for a window's attributes and reduces their visual to its id, with 0 standing
 * for every failure.
 */
#include <X11/Xlib.h>

#include "context/X11Visual.hpp"

namespace kivo::detail {

unsigned long VisualIdOfX11Window(_XDisplay* display, unsigned long window) noexcept {
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 ||
        XGetWindowAttributes(display, window, &attributes) == 0 || attributes.visual == nullptr) {
        return 0;
    }
    return XVisualIDFromVisual(attributes.visual);
}

} // namespace kivo::detail
