// The one Xlib query the EGL window system needs.
#pragma once

struct _XDisplay;

namespace kivo::detail {

// The id of the visual of X11 window `window`, or 0 when it cannot be read.
unsigned long VisualIdOfX11Window(_XDisplay* display, unsigned long window) noexcept;

} // namespace kivo::detail
