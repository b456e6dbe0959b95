// The window-system operations that the context binding is built on, and the
// hook through which tests replace the real (EGL) window system.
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

    // A new device context of `window`; 0 on failure.
    virtual std::intptr_t GetDC(const NativeWindow& window) = 0;
    // Gives back a device context from GetDC; false when it is not a live one.
    virtual bool ReleaseDC(std::intptr_t hdc) = 0;
    // The format that best matches `request` for the device's window; 0 when none fits.
    virtual std::int32_t ChoosePixelFormat(std::intptr_t hdc,
                                           const PixelFormatDescriptor& request) = 0;
    // Gives the device's window the format `format`, which it keeps for every
    // later device context.
    virtual bool SetPixelFormat(std::intptr_t hdc, std::int32_t format,
                                const PixelFormatDescriptor& request) = 0;
    // A new rendering context for the format of the device's window; 0 on failure.
    virtual std::intptr_t CreateContext(std::intptr_t hdc) = 0;
    // Makes `hglrc` current on this thread, drawing through `hdc`; with hglrc 0,
    // leaves no context current on this thread.
    virtual bool MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) = 0;
    // Presents the back buffer of the device's window.
    virtual bool SwapBuffers(std::intptr_t hdc) = 0;
    // The named function for the context current on this thread, or null when
    // that context does not offer it.
    virtual ProcAddress GetProcAddress(const char* name) = 0;

    // ---- Lifetime, beside the eight operations above ----

    // One more reference to a live device context: it stays live until ReleaseDC
    // has been called once more. False when it is not a live one.
    virtual bool RetainDC(std::intptr_t hdc) = 0;
    // Deletes a rendering context from CreateContext (released first if it is
    // current on this thread); its handle is stale from then on. False when it
    // is not a live one.
    virtual bool DeleteContext(std::intptr_t hglrc) = 0;
    // `window` is going away: frees its device contexts, its surface and its
    // records. When this thread draws into it, its context is released
    // (releaseContext) or kept current without a surface where the platform
    // allows. True when the window system held anything for the window.
    virtual bool ForgetWindow(const NativeWindow& window, bool releaseContext) = 0;
    // Releases this thread's context and frees every context, surface, record and
    // display connection; the window system works again afterwards. Offscreen
    // windows keep their own records, without a surface.
    virtual void Shutdown() = 0;

    // ---- Context options (GL::Init with ContextOptions) ----
    // ChoosePixelFormat, SetPixelFormat and CreateContext with what `options`
    // ask beyond the plain request: a multisampled or sRGB default framebuffer,
    // an OpenGL version, a profile, debug output. Failure is 0 or false, with the
    // reason reported. A window system without options refuses all but the
    // default ones, which it takes as the plain operations.
    virtual std::int32_t ChoosePixelFormatWith(std::intptr_t hdc,
                                               const PixelFormatDescriptor& request,
                                               const ContextOptions& options);
    virtual bool SetPixelFormatWith(std::intptr_t hdc, std::int32_t format,
                                    const PixelFormatDescriptor& request,
                                    const ContextOptions& options);
    virtual std::intptr_t CreateContextWith(std::intptr_t hdc, const ContextOptions& options);

    // ---- Windows whose size the window system does not know (Wayland) ----
    // Draws `window` at width x height from the next frame on. A window system
    // that knows its windows' sizes does nothing and returns true.
    virtual bool ResizeWindow(const NativeWindow& window, std::int32_t width, std::int32_t height);

    // ---- Many lookups at once (the complete command table) ----
    // out[i] = GetProcAddress(names[i]) for each of the `count` names; a window
    // system may answer them with less work than one call each.
    virtual void GetProcAddresses(const char* const* names, std::size_t count, ProcAddress* out);
};

// The overrides of the eight operations and the four of lifetime above, for the
// class body of a window system (each one implements all of them).
#define KIVO_WINDOW_SYSTEM_OPERATIONS                                                              \
    std::intptr_t GetDC(const ::kivo::NativeWindow& window) override;                              \
    bool ReleaseDC(std::intptr_t hdc) override;                                                    \
    std::int32_t ChoosePixelFormat(std::intptr_t hdc,                                              \
                                   const ::kivo::detail::PixelFormatDescriptor& request) override; \
    bool SetPixelFormat(std::intptr_t hdc, std::int32_t format,                                    \
                        const ::kivo::detail::PixelFormatDescriptor& request) override;            \
    std::intptr_t CreateContext(std::intptr_t hdc) override;                                       \
    bool MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) override;                             \
    bool SwapBuffers(std::intptr_t hdc) override;                                                  \
    ::kivo::detail::ProcAddress GetProcAddress(const char* name) override;                         \
    bool RetainDC(std::intptr_t hdc) override;                                                     \
    bool DeleteContext(std::intptr_t hglrc) override;                                              \
    bool ForgetWindow(const ::kivo::NativeWindow& window, bool releaseContext) override;           \
    void Shutdown() override;

// The overrides of the three operations with context options, for a window
// system that offers them.
#define KIVO_WINDOW_SYSTEM_CONTEXT_OPTIONS                                                         \
    std::int32_t ChoosePixelFormatWith(std::intptr_t hdc,                                          \
                                       const ::kivo::detail::PixelFormatDescriptor& request,       \
                                       const ::kivo::ContextOptions& options) override;            \
    bool SetPixelFormatWith(std::intptr_t hdc, std::int32_t format,                                \
                            const ::kivo::detail::PixelFormatDescriptor& request,                  \
                            const ::kivo::ContextOptions& options) override;                       \
    std::intptr_t CreateContextWith(std::intptr_t hdc, const ::kivo::ContextOptions& options)      \
        override;

// The window system in use: the platform's one unless a test installed another.
WindowSystem& CurrentWindowSystem();

// The platform's real window system (EGL on Linux, WGL on Windows), defined by
// the backend that the build compiles.
WindowSystem& PlatformWindowSystem();

// Test hook: makes `replacement` the window system in use (null restores EGL).
// Returns the one installed before (null when that was EGL).
WindowSystem* InstallWindowSystemForTesting(WindowSystem* replacement) noexcept;

} // namespace kivo::detail
