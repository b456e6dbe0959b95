// Window handles: an application's X11 window or a headless offscreen window,
// and the paint event through which a window is drawn.
#pragma once

namespace kivo {

class NativeWindow;
class PaintEventArgs;

} // namespace kivo
