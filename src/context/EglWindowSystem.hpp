// The real window system: EGL over X11 windows and over headless displays.
#pragma once

#include <EGL/egl.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "context/DeviceContexts.hpp"
#include "context/EglDisplay.hpp"
#include "context/EntryPoints.hpp"
#include "context/WindowRecord.hpp"
#include "context/WindowSystem.hpp"

namespace kivo::detail {

// X11 windows live on one EGL display per X connection (initialised once);
// offscreen windows share one headless display and draw into a pbuffer of their
// size. Each window has at most one surface, made when its pixel format is set.
class EglWindowSystem final : public WindowSystem {
public:
    // The one instance; it lives until the process ends.
    static EglWindowSystem& Instance();

    std::intptr_t GetDC(const NativeWindow& window) override;
    bool ReleaseDC(std::intptr_t hdc) override;
    bool RetainDC(std::intptr_t hdc) override;
    std::int32_t ChoosePixelFormat(std::intptr_t hdc,
                                   const PixelFormatDescriptor& request) override;
    bool SetPixelFormat(std::intptr_t hdc, std::int32_t format,
                        const PixelFormatDescriptor& request) override;
    std::intptr_t CreateContext(std::intptr_t hdc) override;
    bool MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) override;
    bool SwapBuffers(std::intptr_t hdc) override;
    ProcAddress GetProcAddress(const char* name) override;
    // Offscreen windows: a context current on the surface stays current without one.
    bool ForgetWindow(const NativeWindow& window) override;

    // What the tests and reports look at.
    std::size_t LiveDeviceContexts() const noexcept { return deviceContexts_.LiveCount(); }
    std::size_t X11Surfaces() const noexcept;
    OffscreenPlatform UsedOffscreenPlatform() const noexcept { return offscreenPlatform_; }
    // The window record of a live device context, or null.
    const WindowRecord* RecordOf(std::intptr_t hdc) const noexcept {
        return deviceContexts_.Find(hdc);
    }

private:
    EglWindowSystem() = default;

    struct X11Display {
        _XDisplay* connection = nullptr;
        EGLDisplay display = EGL_NO_DISPLAY;
        std::vector<std::unique_ptr<WindowRecord>> windows;
    };

    WindowRecord* RecordFor(const NativeWindow& window);
    void ForgetOffscreen(WindowRecord& window) noexcept;
    const ContextFeatures& CurrentFeatures();

    DeviceContexts deviceContexts_;
    std::vector<X11Display> x11Displays_;
    EGLDisplay offscreenDisplay_ = EGL_NO_DISPLAY;
    OffscreenPlatform offscreenPlatform_ = OffscreenPlatform::Unopened;

    // The features of the context that was current at the last lookup.
    EGLContext featuresContext_ = EGL_NO_CONTEXT;
    ContextFeatures features_;
};

} // namespace kivo::detail
