// What every window system keeps of a window: the window and, offscreen, its size.
#pragma once

#include <cstdint>

#include "kivo/Window.hpp"

namespace kivo::detail {

// The part of a window's record that every backend has. Each backend derives
// its own record from it (EglWindowRecord, WglWindowRecord) with the surface,
// pixel format and handles it needs, and makes every record of its platform
// that type, so it may cast a WindowRecord it is handed to its own.
struct WindowRecord {
    NativeWindow window;     // the window this record describes
    std::int32_t width = 0;  // the window's size (offscreen: as made or resized; X11: as
    std::int32_t height = 0; // last read from the server, 0 before)
};

// The record of a new offscreen window of `width` x `height`, of the platform
// backend's own type (one allocation); DeleteOffscreenRecord frees it. Each
// backend defines both, beside its PlatformWindowSystem().
WindowRecord* NewOffscreenRecord(std::int32_t width, std::int32_t height);
void DeleteOffscreenRecord(WindowRecord* record) noexcept;

} // namespace kivo::detail
