// The EGL window system's record of one window: its display and its one surface.
#pragma once

#include <EGL/egl.h>

#include <string>

#include "context/WindowRecord.hpp"

namespace kivo::detail {

// One per native window. Every device context of the window refers to it, so
// the window has at most one surface however many device contexts it hands out.
struct EglWindowRecord : WindowRecord {
    EGLDisplay display = EGL_NO_DISPLAY; // set when the first device context is made
    EGLConfig config = nullptr;          // set with the pixel format
    EGLint configId = 0;                 // 0 until a pixel format is set
    EGLSurface surface = EGL_NO_SURFACE; // made with the pixel format
    bool srgb = false;                   // the surface has the sRGB colour space
    std::int32_t surfaceWidth = 0;       // offscreen windows: the size the pbuffer was made at
    std::int32_t surfaceHeight = 0;
    // X11 windows with a surface: the size request in flight (x11/X11SizeProbe.hpp).
    unsigned int sizeRequest = 0; // its sequence number, 0: none in flight
    bool sizeRequestSent = false; // a swap has sent it to the X server
    bool askedSinceSwap = false;  // a MakeCurrent has asked since the last swap
    int sizeError = 0;            // the X error it met (a window gone), 0: none
    std::string sizeProblem;      // that error, described
};

// The EGL record of an offscreen window, or null for an X11 window. Every
// offscreen record on this platform is an EglWindowRecord (NewOffscreenRecord).
inline EglWindowRecord* EglOffscreenRecord(const NativeWindow& window) noexcept {
    return static_cast<EglWindowRecord*>(window.offscreen());
}

} // namespace kivo::detail
