// The Xlib calls the EGL window system makes on the application's windows and
// connections. Call the window queries under an X11ErrorTrap.
#pragma once

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own tag of Display

namespace kivo::detail {

// The id of the visual of X11 window `window`, or 0 when it cannot be read.
// Two round trips.
unsigned long VisualIdOfX11Window(_XDisplay* display, unsigned long window) noexcept;

// False when the X server has no window (or drawable) `window`. One round trip.
bool X11WindowExists(_XDisplay* display, unsigned long window) noexcept;

// Has `closing` called from XCloseDisplay(display), while the connection still
// works, before it closes. Registers a private extension on the connection (one
// small allocation, freed by Xlib with the connection). The process has one such
// callback: the latest `closing` given. False when Xlib refuses.
bool CallOnClose(_XDisplay* display, void (*closing)(_XDisplay* display)) noexcept;

} // namespace kivo::detail
