// Asking the X server for a window's size without waiting for the answer: the
// per-frame check of an X11 window kivo holds (is it still there, and at which
// size?) that costs no round trip.
#pragma once

#include <string>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own tag of Display

namespace kivo::detail {

// Sends a GetGeometry request for `window` through the connection's XCB queue:
// it goes out with the next request anyone sends (the driver's, at the latest
// in the swap), so it adds no write of its own and no round trip. Returns its
// sequence number for X11SizeAnswer, 0 when it could not be queued.
unsigned int X11AskSize(_XDisplay* display, unsigned long window) noexcept;

// What came back for a request of X11AskSize.
struct X11SizeAnswer {
    enum class Kind { NotYet, Size, Error } kind = Kind::NotYet;
    int width = 0; // Kind::Size
    int height = 0;
    int error = 0; // Kind::Error: the X error code (BadDrawable 9 for a window gone)
    std::string
        problem; // Kind::Error: "BadDrawable (invalid Pixmap or Window parameter) on X_GetGeometry"
};

// The answer to `sequence`, when it has come in: at most one non-blocking
// read of the connection, never a wait. A NotYet answer stays to be taken later.
X11SizeAnswer X11TakeSize(_XDisplay* display, unsigned int sequence);

// The answer to `sequence` is not wanted any more (the window is forgotten).
void X11DropSizeAnswer(_XDisplay* display, unsigned int sequence) noexcept;

} // namespace kivo::detail
