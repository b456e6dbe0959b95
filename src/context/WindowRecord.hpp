// The window system's record of one window: its display and its one surface.
#pragma once

#include <EGL/egl.h>

#include <cstdint>

#include "kivo/Window.hpp"

namespace kivo::detail {

// One per native window. Every device context of the window refers to it, so
// the window has at most one surface however many device contexts it hands out.
struct WindowRecord {
    NativeWindow window;    // the window this record describes
    std::int32_t width = 0; // offscreen windows: the surface size
    std::int32_t height = 0;
    EGLDisplay display = EGL_NO_DISPLAY; // set when the first device context is made
    EGLConfig config = nullptr;          // set with the pixel format
    EGLint configId = 0;                 // 0 until a pixel format is set
    EGLSurface surface = EGL_NO_SURFACE; // made with the pixel format
};

} // namespace kivo::detail
