// Opening and initialising the EGL displays that windows live on.
#pragma once

#include <EGL/egl.h>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own tag of Display

namespace kivo::detail {

// Values of the EGL platform extensions this layer uses.
inline constexpr EGLenum kPlatformX11 = 0x31D5;         // EGL_KHR_platform_x11
inline constexpr EGLenum kPlatformSurfaceless = 0x31DD; // EGL_MESA_platform_surfaceless
inline constexpr EGLenum kPlatformDevice = 0x313F;      // EGL_EXT_platform_device

// How the display of offscreen windows was obtained.
enum class OffscreenPlatform { Unopened, SurfacelessMesa, Device, Default };

// Names the platform for messages and reports ("surfaceless", "device", "default").
const char* PlatformName(OffscreenPlatform platform) noexcept;

// True when the client (display-independent) extension string names `name`.
bool HasClientExtension(const char* name) noexcept;

// True when `display`'s extension string names `name`.
bool HasDisplayExtension(EGLDisplay display, const char* name) noexcept;

// An initialised display for windows without a screen: the surfaceless Mesa
// platform, else the first device that initialises, else the default display.
// EGL_NO_DISPLAY when none initialises; `used` says which one was taken.
EGLDisplay OpenOffscreenDisplay(OffscreenPlatform& used) noexcept;

// The initialised EGL display of the X connection `x`, or EGL_NO_DISPLAY.
EGLDisplay OpenX11Display(_XDisplay* x) noexcept;

} // namespace kivo::detail
