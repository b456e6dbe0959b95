// The window-system operations that the context binding is built on, and the
// hook through which tests replace the real window system.
//
// A backend does two jobs and keeps two kinds of record apart:
// - windows: device contexts, pixel formats and the one surface of each
//   window, presenting, and the size a surface draws at;
// - contexts: making, making current, looking up functions, deleting.
// Which context belongs to which window, which thread a context is current
// on, and what each context offers are the binding's records
// (context/ContextRecords.hpp), the same for every backend: a backend never
// needs to know them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "context/PixelFormat.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

namespace kivo::detail {

// An address returned by a function lookup; cast to the function's own type.
using ProcAddress = void (*)();

// Device contexts and rendering contexts are opaque nonzero values; 0 means none.
// Every operation reports failure in its result (0, false or null), and tells
// why with ReportFailure (context/LastError.hpp) when it knows. Implementations
// keep their records safe for calls from several threads.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // ---- Windows ----

    // A new device context of `window`; 0 on failure.
    virtual std::intptr_t GetDC(const NativeWindow& window) = 0;
    // Gives back a device context from GetDC; false when it is not a live one.
    virtual bool ReleaseDC(std::intptr_t hdc) = 0;
    // One more reference to a live device context: it stays live until ReleaseDC
    // has been called once more. False when it is not a live one.
    virtual bool RetainDC(std::intptr_t hdc) = 0;
    // The format that best matches `request` and what `options` ask beyond it
    // (a multisampled or sRGB framebuffer) for the device's window; 0 when none
    // fits. Default options ask nothing more than `request`.
    virtual std::int32_t ChoosePixelFormat(std::intptr_t hdc, const PixelFormatDescriptor& request,
                                           const ContextOptions& options) = 0;
    // Gives the device's window the format `format`, which it keeps for every
    // later device context (its surface is made with it). False, reported,
    // when the window already has another format or cannot take this one.
    virtual bool SetPixelFormat(std::intptr_t hdc, std::int32_t format,
                                const PixelFormatDescriptor& request,
                                const ContextOptions& options) = 0;
    // Presents the back buffer of the device's window (a context drawing into
    // it may have to be current on this thread, as EGL asks).
    virtual bool SwapBuffers(std::intptr_t hdc) = 0;
    // The size in pixels that the device's window draws at, as the window
    // system last learnt it (no round trip to a display server). False when
    // the device context is not live.
    virtual bool SurfaceSize(std::intptr_t hdc, std::int32_t& width, std::int32_t& height) = 0;
    // Takes in what the window system has heard of the device's window's size
    // since, for SurfaceSize: an answer that has come in (at most one
    // non-blocking read), or with `wait` the size the display server gives now
    // (one round trip). Nothing by default (a window system that always knows
    // its windows' sizes).
    virtual void RefreshSurfaceSize(std::intptr_t hdc, bool wait);
    // `window` now has `width` x `height` pixels: the next frame drawn into it
    // has that size. For offscreen windows, and windows whose size the window
    // system cannot learn by itself (Wayland); one that knows its windows'
    // sizes does nothing and returns true (the default). False, reported, when
    // the window system cannot take the size.
    virtual bool ResizeWindow(const NativeWindow& window, std::int32_t width, std::int32_t height);
    // `window` is going away: frees its device contexts, its surface and its
    // records. When this thread draws into it, its context is released
    // (releaseContext) or kept current without a surface where the platform
    // allows. True when the window system held anything for the window.
    virtual bool ForgetWindow(const NativeWindow& window, bool releaseContext) = 0;

    // ---- Contexts ----

    // A new rendering context for the format of the device's window, with what
    // `options` ask (version, profile, debug) and sharing objects with the
    // context options.shareWith (0: none); 0 on failure. Default options ask
    // for the highest compatibility context the driver has.
    virtual std::intptr_t CreateContext(std::intptr_t hdc, const ContextOptions& options) = 0;
    // Makes `hglrc` current on this thread, drawing through `hdc`; with hglrc 0,
    // leaves no context current on this thread.
    virtual bool MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) = 0;
    // The context current on this thread, 0 when none. No call beyond the
    // platform's own query (none to a display server).
    virtual std::intptr_t CurrentContext() = 0;
    // Whether `hglrc` can draw into the device's window at all (a context of
    // another display cannot); false, reported naming both, otherwise. Asked
    // before a window without a context of its own takes `hglrc`'s format. The
    // default: every context can (one display, as on Windows).
    virtual bool CanDrawWith(std::intptr_t hdc, std::intptr_t hglrc);
    // The named function for the context current on this thread, or null when
    // that context does not offer it.
    virtual ProcAddress GetProcAddress(const char* name) = 0;
    // out[i] = GetProcAddress(names[i]) for each of the `count` names; a window
    // system may answer them with less work than one call each.
    virtual void GetProcAddresses(const char* const* names, std::size_t count, ProcAddress* out);
    // Deletes a rendering context from CreateContext (released first if it is
    // current on this thread); its handle is stale from then on. False when it
    // is not a live one.
    virtual bool DeleteContext(std::intptr_t hglrc) = 0;

    // Releases this thread's context and frees every context, surface, record and
    // display connection; the window system works again afterwards. Offscreen
    // windows keep their own records, without a surface.
    virtual void Shutdown() = 0;
};

// The overrides of the operations above, for the class body of a window system
// (each one implements all of them; ResizeWindow, RefreshSurfaceSize, CanDrawWith and
// GetProcAddresses are optional).
#define KIVO_WINDOW_SYSTEM_OPERATIONS                                                              \
    std::intptr_t GetDC(const ::kivo::NativeWindow& window) override;                              \
    bool ReleaseDC(std::intptr_t hdc) override;                                                    \
    bool RetainDC(std::intptr_t hdc) override;                                                     \
    std::int32_t ChoosePixelFormat(std::intptr_t hdc,                                              \
                                   const ::kivo::detail::PixelFormatDescriptor& request,           \
                                   const ::kivo::ContextOptions& options) override;                \
    bool SetPixelFormat(std::intptr_t hdc, std::int32_t format,                                    \
                        const ::kivo::detail::PixelFormatDescriptor& request,                      \
                        const ::kivo::ContextOptions& options) override;                           \
    bool SwapBuffers(std::intptr_t hdc) override;                                                  \
    bool SurfaceSize(std::intptr_t hdc, std::int32_t& width, std::int32_t& height) override;       \
    bool ForgetWindow(const ::kivo::NativeWindow& window, bool releaseContext) override;           \
    std::intptr_t CreateContext(std::intptr_t hdc, const ::kivo::ContextOptions& options)          \
        override;                                                                                  \
    bool MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) override;                             \
    std::intptr_t CurrentContext() override;                                                       \
    ::kivo::detail::ProcAddress GetProcAddress(const char* name) override;                         \
    bool DeleteContext(std::intptr_t hglrc) override;                                              \
    void Shutdown() override;

// The window system in use: the platform's one unless a test installed another.
WindowSystem& CurrentWindowSystem();

// The platform's real window system (EGL on Linux, WGL on Windows), defined by
// the backend that the build compiles.
WindowSystem& PlatformWindowSystem();

// Test hook: makes `replacement` the window system in use (null restores the
// platform's). Returns the one installed before (null when that was the platform's).
WindowSystem* InstallWindowSystemForTesting(WindowSystem* replacement) noexcept;

} // namespace kivo::detail
