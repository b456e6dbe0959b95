// The EGL display of a Wayland connection, and what ends a connection.
#pragma once

#include <EGL/egl.h>

#include <string>

struct wl_display;

namespace kivo::detail {

// EGL_KHR_platform_wayland's platform value.
inline constexpr EGLenum kPlatformWayland = 0x31D8;

// An initialised EGL display of one wl_display. EGL hands every user of a
// connection the same display, so one that a toolkit initialised first is
// used as it is and never terminated by kivo.
struct WaylandEglDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool initialisedHere = false; // kivo initialised it, and terminates it
};

// The EGL display of `connection`, initialised; EGL_NO_DISPLAY, with the
// failure reported, when EGL has no Wayland platform or does not initialise.
// A few round trips to the compositor the first time.
WaylandEglDisplay OpenWaylandDisplay(wl_display* connection);

// Terminates the display when kivo initialised it; otherwise does nothing.
void CloseWaylandDisplay(const WaylandEglDisplay& display) noexcept;

// Why `connection` no longer works (a protocol error or a lost compositor, which
// end a Wayland connection for good), or empty while it works. No round trip.
std::string WaylandConnectionProblem(wl_display* connection);

} // namespace kivo::detail
