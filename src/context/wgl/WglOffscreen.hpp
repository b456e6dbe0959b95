// Offscreen windows on WGL: a hidden helper window that carries the pixel
// format, and a WGL_ARB_pbuffer of the window's size to draw into.
#pragma once

#include <cstdint>

#include "context/PixelFormat.hpp"
#include "context/wgl/WglWindowRecord.hpp"

namespace kivo::detail {

// A new hidden 1 x 1 window of a class with its own device context, on this
// thread; null when the system refuses.
HWND__* MakeHiddenWindow();

// Makes the hidden helper window of `window` and gets its device context;
// false when the system refuses. Nothing happens when it exists already.
bool MakeOffscreenHelper(WglWindowRecord& window);

// Gives the helper window pixel format `format` and makes the pbuffer with it
// (a context is made current on the helper for a moment, to look up the pbuffer
// functions, and the previous one is made current again). False when the
// format cannot be set or no pbuffer can be made with it.
bool MakeOffscreenPbuffer(WglWindowRecord& window, std::int32_t format,
                          const PixelFormatDescriptor& request);

// Frees the pbuffer and the helper window. A context current on the pbuffer
// is taken off this thread first (WGL has no context without a surface).
void FreeOffscreen(WglWindowRecord& window) noexcept;

} // namespace kivo::detail
