// The paint event of an X11 window, made from an Expose event.
#include <X11/Xlib.h>

#include <stdexcept>

#include "kivo/Window.hpp"

namespace kivo {

PaintEventArgs PaintEventArgs::FromExpose(const _XEvent& event) {
    if (event.type != Expose) {
        throw std::invalid_argument("kivo::PaintEventArgs::FromExpose(): not an Expose event");
    }
    return PaintEventArgs(NativeWindow::X11(event.xexpose.display, event.xexpose.window));
}

} // namespace kivo
