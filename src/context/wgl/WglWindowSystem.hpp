// The Windows window system: WGL over Win32 windows, and pbuffers for
// offscreen windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "context/WindowSystem.hpp"
#include "context/wgl/WglWindowRecord.hpp"
#include "gl/ContextFeatures.hpp"

namespace kivo::detail {

// Device contexts are the system's own HDCs: GetDC of a Win32 window is the
// USER32 GetDC, and the window system counts the references to each one it
// handed out, giving it back with ReleaseDC when the last one goes. An
// offscreen window draws into a WGL_ARB_pbuffer of its size; before its pixel
// format is set, its device context is that of a hidden helper window.
class WglWindowSystem final : public WindowSystem {
public:
    // The one instance; it lives until the process ends.
    static WglWindowSystem& Instance();

    // The operations of WindowSystem (context/WindowSystem.hpp).
    KIVO_WINDOW_SYSTEM_OPERATIONS
    bool ResizeWindow(const NativeWindow& window, std::int32_t width, std::int32_t height) override;

    // What the tests look at: the device contexts handed out and not yet given back.
    std::size_t LiveDeviceContexts() const;

private:
    WglWindowSystem() = default;

    // One device context handed out, and how many references to it are live.
    struct DeviceContext {
        std::intptr_t hdc = 0;
        HWND__* hwnd = nullptr;               // the Win32 window it came from (null: offscreen)
        WglWindowRecord* offscreen = nullptr; // the offscreen window it belongs to
        std::uint32_t references = 0;
    };

    DeviceContext* Find(std::intptr_t hdc);
    WglWindowRecord* OffscreenOf(std::intptr_t hdc);
    // The device context a context for `hdc`'s window is made on (an offscreen
    // window's pbuffer once it has one).
    std::intptr_t ContextTarget(std::intptr_t hdc);
    // Keeps `context` (0: a failure, reported as `call` failing) for DeleteContext and Shutdown.
    std::intptr_t Keep(void* context, const char* call);
    // The plain operations (default options).
    std::int32_t ChoosePlainFormat(std::intptr_t hdc, const PixelFormatDescriptor& request);
    bool SetPlainFormat(std::intptr_t hdc, std::int32_t format,
                        const PixelFormatDescriptor& request);
    std::intptr_t CreatePlainContext(std::intptr_t hdc, std::intptr_t share);
    std::intptr_t AddReference(std::intptr_t hdc, HWND__* hwnd, WglWindowRecord* offscreen);
    // Frees the device contexts of `window` (all of them when it names none),
    // and an offscreen window's pbuffer and helper.
    bool FreeWindow(const NativeWindow& window, bool all) noexcept;

    mutable std::mutex mutex_;
    std::vector<DeviceContext> deviceContexts_;
    std::vector<std::intptr_t> contexts_;      // made by CreateContext, not yet deleted
    std::vector<WglWindowRecord*> offscreens_; // offscreen windows with a helper
};

} // namespace kivo::detail
