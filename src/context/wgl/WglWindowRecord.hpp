// The WGL window system's record of an offscreen window: its helper window and pbuffer.
#pragma once

#include <cstdint>

#include "context/WindowRecord.hpp"

namespace kivo::detail {

// WGL draws an offscreen window into a pbuffer of its size, made again at the
// next device context after a resize. A hidden helper window, made with the
// first device context, carries the pixel format (ChoosePixelFormat and
// SetPixelFormat need a window's device context).
struct WglWindowRecord : WindowRecord {
    HWND__* helper = nullptr;
    std::intptr_t helperDc = 0;     // the helper's own device context
    std::int32_t format = 0;        // 0 until a pixel format is set
    void* pbuffer = nullptr;        // made with the pixel format
    std::intptr_t pbufferDc = 0;    // the pbuffer's one device context
    std::int32_t pbufferWidth = 0;  // the size the pbuffer was made at (the window's
    std::int32_t pbufferHeight = 0; // size may have changed since)
};

// The WGL record of an offscreen window, or null for a Win32 window. Every
// offscreen record on this platform is a WglWindowRecord (NewOffscreenRecord).
inline WglWindowRecord* WglOffscreenRecord(const NativeWindow& window) noexcept {
    return static_cast<WglWindowRecord*>(window.offscreen());
}

} // namespace kivo::detail
