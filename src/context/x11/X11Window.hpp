// The Xlib calls the EGL window system makes on the application's windows and
// connections. Call the window queries under an X11ErrorTrap.
#pragma once

#include <string>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own tag of Display

namespace kivo::detail {

// The id of the visual of X11 window `window`, or 0 when it cannot be read.
// Two round trips.
unsigned long VisualIdOfX11Window(_XDisplay* display, unsigned long window) noexcept;

// What makes two visuals draw alike: a surface of a config of one visual draws
// into a window of another when these agree.
struct X11Visual {
    unsigned long id = 0;
    int visualClass = -1; // TrueColor is 4, DirectColor 5
    int depth = 0;
    unsigned long red = 0, green = 0, blue = 0; // channel masks
    friend bool SameLayout(const X11Visual& a, const X11Visual& b) noexcept {
        return a.visualClass == b.visualClass && a.depth == b.depth && a.red == b.red &&
               a.green == b.green && a.blue == b.blue;
    }
};

// The visual `id` of `display`'s screens; false when it has none. No round
// trip (Xlib keeps the visuals of the connection).
bool X11VisualById(_XDisplay* display, unsigned long id, X11Visual& out) noexcept;

// "visual 0x21 (TrueColor, depth 24)".
std::string DescribeVisual(const X11Visual& visual);

// False when the X server has no window (or drawable) `window`; its size
// otherwise. One round trip.
bool X11WindowSize(_XDisplay* display, unsigned long window, int& width, int& height) noexcept;

// True once Xlib has met an I/O error on `display` (the X server went away, or
// the connection broke): every later request on it fails. No call, no round trip.
bool X11ConnectionLost(_XDisplay* display) noexcept;
// The name the connection was opened with (":99"). No call.
std::string X11DisplayName(_XDisplay* display);

// Has `closing` called from XCloseDisplay(display), while the connection still
// works, before it closes. Registers a private extension on the connection (one
// small allocation, freed by Xlib with the connection). The process has one such
// callback: the latest `closing` given. False when Xlib refuses.
bool CallOnClose(_XDisplay* display, void (*closing)(_XDisplay* display)) noexcept;

} // namespace kivo::detail
