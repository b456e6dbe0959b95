// Window handles: an application's window (X11 or Wayland on Linux, Win32 on
// Windows) or a headless offscreen window, and the paint event through which a
// window is drawn.
//
// Neither Xlib, wayland-client nor <windows.h> is included here: their handle
// and event types are only declared, so their macros (None, Bool, Status, ...
// and FALSE, TRUE, DELETE, near, far, ...) never reach code that includes kivo.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <cstddef>
#include <cstdint>

#include "kivo/detail/Visibility.hpp"

#if defined(_WIN32)
// <windows.h>'s own tag name (a STRICT handle type), so HWND converts to it.
struct HWND__; // NOLINT(bugprone-reserved-identifier): Windows' HWND
#else
// Xlib's own tag names, so that these declare the very types Xlib defines.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's Display
union _XEvent;    // NOLINT(bugprone-reserved-identifier): Xlib's XEvent
// wayland-client's own tag names of a connection and a surface.
struct wl_display;
struct wl_surface;
#endif

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

namespace detail {
struct WindowRecord;
} // namespace detail

// A small value naming a window together with the display connection it lives
// on. The default value names no window. Copying is free; the window itself is
// owned elsewhere (by the application, or by an OffscreenWindow).
class NativeWindow {
public:
    constexpr NativeWindow() noexcept = default;

#if defined(_WIN32)
    // A Win32 window of the application (an HWND; with NO_STRICT, whose HWND
    // is void*, cast it to HWND__*).
    static constexpr NativeWindow Win32(HWND__* hwnd) noexcept {
        NativeWindow w;
        w.hwnd_ = hwnd;
        return w;
    }

    // The Win32 window (null for an offscreen window).
    constexpr HWND__* hwnd() const noexcept {
        return hwnd_;
    }

    constexpr bool isNone() const noexcept {
        return offscreen_ == nullptr && hwnd_ == nullptr;
    }
#else
    // An X11 window of the application on the connection `display`.
    static constexpr NativeWindow X11(_XDisplay* display, unsigned long window) noexcept {
        NativeWindow w;
        w.display_ = display;
        w.window_ = window;
        return w;
    }

    // A Wayland surface of the application on the connection `display`, which
    // kivo draws into at width x height pixels (a Wayland surface has no size of
    // its own: GL::ResizeWindow changes it later). The surface must have no
    // buffer attached by anyone else while kivo draws into it.
    static constexpr NativeWindow Wayland(wl_display* display, wl_surface* surface,
                                          std::int32_t width, std::int32_t height) noexcept {
        NativeWindow w;
        w.wlDisplay_ = display;
        w.wlSurface_ = surface;
        w.width_ = width;
        w.height_ = height;
        return w;
    }

    // The X connection and window id (null and 0 for other windows).
    constexpr _XDisplay* display() const noexcept {
        return display_;
    }
    constexpr unsigned long window() const noexcept {
        return window_;
    }

    // The Wayland connection and surface, and the size the handle was made with
    // (null and 0 for other windows).
    constexpr wl_display* waylandDisplay() const noexcept {
        return wlDisplay_;
    }
    constexpr wl_surface* waylandSurface() const noexcept {
        return wlSurface_;
    }
    constexpr std::int32_t width() const noexcept {
        return width_;
    }
    constexpr std::int32_t height() const noexcept {
        return height_;
    }
    constexpr bool isWayland() const noexcept {
        return wlDisplay_ != nullptr;
    }

    constexpr bool isNone() const noexcept {
        return offscreen_ == nullptr && display_ == nullptr && wlDisplay_ == nullptr;
    }
#endif

    constexpr bool isOffscreen() const noexcept {
        return offscreen_ != nullptr;
    }

    // The offscreen window's record (null for other windows); used by the window system.
    constexpr detail::WindowRecord* offscreen() const noexcept {
        return offscreen_;
    }

#if defined(_WIN32)
    friend constexpr bool operator==(const NativeWindow&, const NativeWindow&) = default;
#else
    // Handles are equal when they name the same window: the size of a Wayland
    // handle is not part of what it names.
    friend constexpr bool operator==(const NativeWindow& a, const NativeWindow& b) noexcept {
        return a.display_ == b.display_ && a.window_ == b.window_ && a.wlDisplay_ == b.wlDisplay_ &&
               a.wlSurface_ == b.wlSurface_ && a.offscreen_ == b.offscreen_;
    }
#endif

private:
    friend class OffscreenWindow;

#if defined(_WIN32)
    HWND__* hwnd_ = nullptr;
#else
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    wl_display* wlDisplay_ = nullptr;
    wl_surface* wlSurface_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
#endif
    detail::WindowRecord* offscreen_ = nullptr;
};

// A window without a screen: a headless drawing surface of width x height
// pixels, owned by the caller. It needs no display server. The surface is made
// when a pixel format is set on the window (GL::Init) and freed with the window.
// The window's own context (from GL::Init on it) goes with it: at once, or, if
// it is current on a thread when the window goes, when that thread lets it go
// (meanwhile it stays current there without a surface). Construction allocates
// one small record; moving keeps the handle.
class OffscreenWindow {
public:
    // Throws std::invalid_argument unless both sizes are positive.
    OffscreenWindow(std::int32_t width, std::int32_t height);
    ~OffscreenWindow();

    OffscreenWindow(OffscreenWindow&& other) noexcept;
    OffscreenWindow& operator=(OffscreenWindow&& other) noexcept;
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    // The handle to pass to GL::Init and GL::MakeCurrent (names no window once moved from).
    NativeWindow Handle() const noexcept;

    std::int32_t Width() const noexcept;
    std::int32_t Height() const noexcept;

    // Gives the window a new size: the next frame drawn into it (the next
    // GL::MakeCurrent on it) has width x height pixels, on a new surface, and
    // what was drawn before is gone. Throws std::invalid_argument unless both
    // sizes are positive. No allocation; the surface (on Windows, the pbuffer)
    // is made again, for the same context, on the next GL::MakeCurrent or
    // GL::Init; a size beyond the driver's limit fails that call instead.
    void Resize(std::int32_t width, std::int32_t height);

private:
    // Owned: made by the constructor, freed by the destructor after the window
    // system has forgotten the window; null once moved from.
    detail::WindowRecord* record_ = nullptr;
};

// The drawing surface of a paint event. It holds one device context of the
// window being painted, obtained when it is made and released when it goes.
class Graphics {
public:
    explicit Graphics(const NativeWindow& window);
    ~Graphics();

    Graphics(Graphics&& other) noexcept;
    Graphics& operator=(Graphics&& other) noexcept;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The device context of the window being painted (0 when the window system
    // gave none). No window-system call.
    std::intptr_t GetHdc() const noexcept { return hdc_; }

    // The window being painted.
    NativeWindow Window() const noexcept { return window_; }

private:
    NativeWindow window_;
    std::intptr_t hdc_ = 0;
};

#if defined(_WIN32)
namespace detail {
// One BeginPaint ... EndPaint of a Win32 window: BeginPaint when it is made
// (which validates the window's update region), EndPaint when it goes. It holds
// the system's PAINTSTRUCT in place (no allocation).
class Win32Paint {
public:
    Win32Paint() noexcept = default;
    explicit Win32Paint(HWND__* hwnd);
    ~Win32Paint();

    Win32Paint(Win32Paint&& other) noexcept;
    Win32Paint& operator=(Win32Paint&& other) noexcept;
    Win32Paint(const Win32Paint&) = delete;
    Win32Paint& operator=(const Win32Paint&) = delete;

    // The device context BeginPaint gave (0 when painting did not begin).
    std::intptr_t Hdc() const noexcept;

private:
    HWND__* hwnd_ = nullptr;
    alignas(8) std::byte paint_[72]{}; // a PAINTSTRUCT
};
} // namespace detail
#endif

// A paint event of a window: pass it to GL::MakeCurrent to draw into the window.
class PaintEventArgs {
public:
    // Gets one device context of `window` (one window-system call).
    explicit PaintEventArgs(const NativeWindow& window) : Graphics(window) {}

#if defined(_WIN32)
    // For Win32 programs, in the window procedure's WM_PAINT: begins painting
    // `hwnd` (BeginPaint) and gets the library's own device context of it for
    // drawing, as Graphics. The paint's device context goes back with EndPaint
    // when the event goes. Three window-system calls in all; no allocation.
    static PaintEventArgs FromWmPaint(HWND__* hwnd);

    // The device context BeginPaint gave, for GDI drawing during the event (0
    // for an event not made by FromWmPaint). No window-system call.
    std::intptr_t PaintHdc() const noexcept {
        return paint_.Hdc();
    }

private:
    PaintEventArgs(HWND__* hwnd, detail::Win32Paint&& paint);
    // Declared before Graphics, so EndPaint comes after Graphics gives back its device context.
    detail::Win32Paint paint_;

public:
#else
    // For X11 programs: the paint event of the window that an Expose event names
    // (its own display and window). Throws std::invalid_argument when `event` is
    // not an Expose event.
    static PaintEventArgs FromExpose(const _XEvent& event);
#endif

    kivo::Graphics Graphics;
};

} // namespace kivo
KIVO_DETAIL_EXPORT_END
