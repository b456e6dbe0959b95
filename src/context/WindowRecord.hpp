// The window system's record of one window: its display and its one surface.
#pragma once

#include <cstdint>

#if !defined(_WIN32)
#include <EGL/egl.h>
#endif

#include "kivo/Window.hpp"

namespace kivo::detail {

// One per native window. Every device context of the window refers to it, so
// the window has at most one surface however many device contexts it hands out.
struct WindowRecord {
    NativeWindow window;    // the window this record describes
    std::int32_t width = 0; // the window's size (offscreen: as made or resized; X11: as last
    std::int32_t height = 0; // read from the server, 0 before)
#if defined(_WIN32)
    // WGL draws an offscreen window into a pbuffer of its size. A hidden helper
    // window, made with the first device context, carries the pixel format
    // (ChoosePixelFormat and SetPixelFormat need a window's device context).
    HWND__* helper = nullptr;
    std::intptr_t helperDc = 0;  // the helper's own device context
    std::int32_t format = 0;     // 0 until a pixel format is set
    void* pbuffer = nullptr;     // made with the pixel format
    std::intptr_t pbufferDc = 0; // the pbuffer's one device context
#else
    EGLDisplay display = EGL_NO_DISPLAY; // set when the first device context is made
    EGLConfig config = nullptr;          // set with the pixel format
    EGLint configId = 0;                 // 0 until a pixel format is set
    EGLSurface surface = EGL_NO_SURFACE; // made with the pixel format
    bool srgb = false;                   // the surface has the sRGB colour space
    std::int32_t surfaceWidth = 0;       // offscreen windows: the size the pbuffer was made at
    std::int32_t surfaceHeight = 0;
#endif
};

} // namespace kivo::detail
