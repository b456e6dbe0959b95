/*
 * Queues a geometry request through XCB and collects its answer later by sequence number, so that
 * neither step waits for the server. Sequence 0 stands for no request, and taking or dropping it
 * does nothing. A sequence is polled until its answer comes, or dropped when nobody will ask
 * again.
 */
#include "context/x11/X11SizeProbe.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "context/x11/X11ErrorTrap.hpp"

namespace kivo::detail {

unsigned int X11AskSize(_XDisplay* display, unsigned long window) noexcept {
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return 0;
    }
    // A checked request: an error comes back with the reply, never to an error handler.
    return xcb_get_geometry(connection, static_cast<xcb_drawable_t>(window)).sequence;
}

X11SizeAnswer X11TakeSize(_XDisplay* display, unsigned int sequence) {
    X11SizeAnswer answer;
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (connection == nullptr || sequence == 0) {
        return answer;
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // 0 means the reply is still on its way. A finished poll that gives neither reply nor error
    // also leaves the answer at NotYet.
    if (xcb_poll_for_reply(connection, sequence, &reply, &error) == 0) {
        return answer;
    }
    if (error != nullptr) {
        answer.kind = X11SizeAnswer::Kind::Error;
        answer.error = error->error_code;
        answer.problem =
            DescribeX11Error(display, error->error_code, error->major_code, error->minor_code);
        // XCB allocates replies and errors with malloc and leaves them to the caller to free.
        std::free(error);
    } else if (reply != nullptr) {
        const auto* geometry = static_cast<const xcb_get_geometry_reply_t*>(reply);
        answer.kind = X11SizeAnswer::Kind::Size;
        answer.width = geometry->width;
        answer.height = geometry->height;
    }
    std::free(reply);
    return answer;
}

void X11DropSizeAnswer(_XDisplay* display, unsigned int sequence) noexcept {
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (connection != nullptr && sequence != 0) {
        // Without this XCB would keep the reply queued for a sequence that is never polled again.
        xcb_discard_reply(connection, sequence);
    }
}

} // namespace kivo::detail
