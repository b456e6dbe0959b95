// The paint event of a Win32 window, made in its WM_PAINT.
#include <windows.h>

#include <cstring>
#include <utility>

#include "kivo/Window.hpp"

namespace kivo {

namespace detail {

namespace {
// On 64-bit Windows the fields take 8 + 4 + 16 + 4 + 4 + 32 = 68 bytes, padded to 72 for the
// 8-byte handle.
static_assert(sizeof(PAINTSTRUCT) <= 72 && alignof(PAINTSTRUCT) <= 8,
              "Win32Paint holds a PAINTSTRUCT in place");

PAINTSTRUCT* PaintOf(std::byte* storage) {
    return reinterpret_cast<PAINTSTRUCT*>(storage);
}
} // namespace

// hwnd_ is set only once BeginPaint has succeeded, so a null hwnd_ means that no EndPaint is due.
Win32Paint::Win32Paint(HWND__* hwnd) {
    if (hwnd != nullptr && BeginPaint(hwnd, PaintOf(paint_)) != nullptr) {
        hwnd_ = hwnd;
    }
}

Win32Paint::~Win32Paint() {
    if (hwnd_ != nullptr) {
        EndPaint(hwnd_, PaintOf(paint_));
    }
}

Win32Paint::Win32Paint(Win32Paint&& other) noexcept : hwnd_(std::exchange(other.hwnd_, nullptr)) {
    std::memcpy(paint_, other.paint_, sizeof paint_);
}

Win32Paint& Win32Paint::operator=(Win32Paint&& other) noexcept {
    if (this != &other) {
        // Takes over the current paint, so that its EndPaint runs when this block ends, after the
        // new one has moved in.
        Win32Paint gone(std::move(*this));
        hwnd_ = std::exchange(other.hwnd_, nullptr);
        std::memcpy(paint_, other.paint_, sizeof paint_);
    }
    return *this;
}

std::intptr_t Win32Paint::Hdc() const noexcept {
    if (hwnd_ == nullptr) {
        return 0;
    }
    PAINTSTRUCT paint;
    std::memcpy(&paint, paint_, sizeof paint);
    return reinterpret_cast<std::intptr_t>(paint.hdc);
}

} // namespace detail

PaintEventArgs::PaintEventArgs(HWND__* hwnd, detail::Win32Paint&& paint)
    : paint_(std::move(paint)), Graphics(NativeWindow::Win32(hwnd)) {}

// BeginPaint runs while the argument is built. The move empties that temporary, so its destructor
// does not end the paint early.
PaintEventArgs PaintEventArgs::FromWmPaint(HWND__* hwnd) {
    return PaintEventArgs(hwnd, detail::Win32Paint(hwnd));
}

} // namespace kivo
