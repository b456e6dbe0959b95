// Offscreen windows on WGL: a hidden helper window that carries the pixel
// format, and a WGL_ARB_pbuffer of the window's size to draw into.
#pragma once

#include <cstdint>
#include <string>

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
// format cannot be set or no pbuffer can be made with it, with the reason in
// `why` (a size beyond the driver's pbuffer limit names both).
bool MakeOffscreenPbuffer(WglWindowRecord& window, std::int32_t format,
                          const PixelFormatDescriptor& request, std::string& why);

// Makes the pbuffer again at the window's size when it was resized since the
// pbuffer was made; nothing happens otherwise. The old pbuffer is freed (taken
// off this thread first when current here); contexts made for the window fit
// the new one, which has the same pixel format. False, with the reason in `why`
// and the old pbuffer kept, when no pbuffer of the new size can be made.
bool FitOffscreenPbuffer(WglWindowRecord& window, std::string& why);

// Frees the pbuffer and the helper window. A context current on the pbuffer
// is taken off this thread first (WGL has no context without a surface).
void FreeOffscreen(WglWindowRecord& window) noexcept;

} // namespace kivo::detail
