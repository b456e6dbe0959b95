/*
 * Carries out device-context style calls with EGL. GetDC finds or makes the one record of a
 * window, and the handle it returns leads the later calls back to that record through
 * deviceContexts_. The calls build on each other: SetPixelFormat creates the surface and stores
 * the config, CreateContext needs that config, and MakeCurrent and SwapBuffers need the surface.
 * GetProcAddress then answers for the context current on the thread. A step whose precondition is
 * not met returns 0, false or null.
 */
#include "context/EglWindowSystem.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "context/CurrentFeatures.hpp"
#include "context/EglConfig.hpp"
#include "context/X11Visual.hpp"

namespace kivo::detail {

namespace {

// Context attributes (EGL 1.5): the compatibility profile, no version asked, so
// the driver gives the highest version it has.
constexpr EGLint kCompatibilityAttributes[] = {
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};

ProcAddress LookUpEgl(const char* name) {
    return reinterpret_cast<ProcAddress>(eglGetProcAddress(name));
}

// Answers "wglSwapIntervalEXT": the swap interval of the current display.
std::int32_t SwapIntervalOfCurrentDisplay(std::int32_t interval) {
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY) {
        return 0;
    }
    // The result follows the Win32 BOOL that callers of wglSwapIntervalEXT expect: 1 for success,
    // 0 for failure.
    return eglSwapInterval(display, interval) == EGL_TRUE ? 1 : 0;
}

} // namespace

EglWindowSystem& EglWindowSystem::Instance() {
    // Never destroyed: offscreen windows may outlive any static destructor order.
    static EglWindowSystem* const instance = new EglWindowSystem();
    return *instance;
}

WindowSystem& PlatformWindowSystem() {
    return EglWindowSystem::Instance();
}

// Finds the record by window kind: an offscreen window carries its own, while X11 records are
// searched per connection and added at first use. Null means no display could be opened or the
// handle is empty.
WindowRecord* EglWindowSystem::RecordFor(const NativeWindow& window) {
    if (WindowRecord* offscreen = window.offscreen(); offscreen != nullptr) {
        // Opened at the first offscreen request; after a failure the field is still
        // EGL_NO_DISPLAY, so the next request tries again.
        if (offscreenDisplay_ == EGL_NO_DISPLAY) {
            offscreenDisplay_ = OpenOffscreenDisplay(offscreenPlatform_);
        }
        if (offscreenDisplay_ == EGL_NO_DISPLAY) {
            return nullptr;
        }
        offscreen->display = offscreenDisplay_;
        return offscreen;
    }
    if (window.display() == nullptr || window.window() == 0) {
        return nullptr;
    }
    auto on = std::find_if(x11Displays_.begin(), x11Displays_.end(),
                           [&](const X11Display& d) { return d.connection == window.display(); });
    if (on == x11Displays_.end()) {
        const EGLDisplay display = OpenX11Display(window.display());
        if (display == EGL_NO_DISPLAY) {
            return nullptr;
        }
        // The insertion may move the vector's elements, so the iterator is taken anew from insert.
        on = x11Displays_.insert(x11Displays_.end(), X11Display{window.display(), display, {}});
    }
    for (const auto& record : on->windows) {
        if (record->window == window) {
            return record.get();
        }
    }
    // Held by unique_ptr so that the record keeps its address when the vector grows; device
    // contexts refer to it by pointer.
    auto record = std::make_unique<WindowRecord>();
    record->window = window;
    record->display = on->display;
    on->windows.push_back(std::move(record));
    return on->windows.back().get();
}

std::intptr_t EglWindowSystem::GetDC(const NativeWindow& window) {
    WindowRecord* record = RecordFor(window);
    return record != nullptr ? deviceContexts_.Acquire(record) : 0;
}

bool EglWindowSystem::ReleaseDC(std::intptr_t hdc) {
    return deviceContexts_.Release(hdc);
}

bool EglWindowSystem::RetainDC(std::intptr_t hdc) {
    return deviceContexts_.Retain(hdc);
}

std::int32_t EglWindowSystem::ChoosePixelFormat(std::intptr_t hdc,
                                                const PixelFormatDescriptor& request) {
    const WindowRecord* record = deviceContexts_.Find(hdc);
    if (record == nullptr) {
        return 0;
    }
    // A pbuffer has no X visual, so 0 stays in place for offscreen windows; for an X11 window a
    // visual of 0 means the lookup failed.
    EGLint surfaceType = EGL_PBUFFER_BIT;
    EGLint visual = 0;
    if (!record->window.isOffscreen()) {
        surfaceType = EGL_WINDOW_BIT;
        visual = static_cast<EGLint>(
            VisualIdOfX11Window(record->window.display(), record->window.window()));
        if (visual == 0) {
            return 0;
        }
    }
    const std::vector<ConfigTraits> configs = ReadConfigs(record->display);
    // The pixel format number is an EGL config ID, which SetPixelFormat turns back into a config
    // on the same display.
    return ChooseConfigId(configs, ConfigRequestFor(request, surfaceType, visual));
}

bool EglWindowSystem::SetPixelFormat(std::intptr_t hdc, std::int32_t format,
                                     const PixelFormatDescriptor&) {
    WindowRecord* record = deviceContexts_.Find(hdc);
    // 0 is what ChoosePixelFormat returns on failure, so an unchecked result is refused here.
    if (record == nullptr || format <= 0) {
        return false;
    }
    // A nonzero ID means the surface exists already. With format 7 set, asking for 7 again
    // succeeds without a second surface and asking for 9 fails.
    if (record->configId != 0) {
        // A window keeps the format it was given first (and its one surface).
        return record->configId == format;
    }
    const EGLConfig config = FindConfig(record->display, format);
    if (config == nullptr) {
        return false;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (record->window.isOffscreen()) {
        const EGLint size[] = {EGL_WIDTH, record->width, EGL_HEIGHT, record->height, EGL_NONE};
        surface = eglCreatePbufferSurface(record->display, config, size);
    } else {
        // For X11 the platform call takes a pointer to the window ID, not the ID itself, hence the
        // local variable.
        unsigned long xid = record->window.window();
        surface = eglCreatePlatformWindowSurface(record->display, config, &xid, nullptr);
    }
    if (surface == EGL_NO_SURFACE) {
        return false;
    }
    // Stored only once the surface exists, so a failed attempt leaves configId at 0 and the window
    // can still be given any format.
    record->config = config;
    record->configId = format;
    record->surface = surface;
    return true;
}

std::intptr_t EglWindowSystem::CreateContext(std::intptr_t hdc) {
    const WindowRecord* record = deviceContexts_.Find(hdc);
    // The bound API is per thread and starts as OpenGL ES; without this call eglCreateContext
    // would not make a desktop OpenGL context. The config is null until SetPixelFormat has
    // succeeded.
    if (record == nullptr || record->config == nullptr || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return 0;
    }
    EGLContext context =
        eglCreateContext(record->display, record->config, EGL_NO_CONTEXT, kCompatibilityAttributes);
    if (context == EGL_NO_CONTEXT) {
        // An EGL that does not accept the profile attributes gets a second try with none.
        context = eglCreateContext(record->display, record->config, EGL_NO_CONTEXT, nullptr);
    }
    return reinterpret_cast<std::intptr_t>(context);
}

bool EglWindowSystem::MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) {
    // Comes first because the queries for what is current answer for the bound API.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return false;
    }
    if (hglrc == 0) {
        // The device context does not matter: whatever is current here goes.
        const EGLDisplay current = eglGetCurrentDisplay();
        // With nothing current there is nothing to release, which counts as success.
        return current == EGL_NO_DISPLAY ||
               eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    const WindowRecord* record = deviceContexts_.Find(hdc);
    if (record == nullptr || record->surface == EGL_NO_SURFACE) {
        return false;
    }
    // The opaque context handle holds the EGLContext's address.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto context = reinterpret_cast<EGLContext>(hglrc);
    // The window's one surface serves for both drawing and reading.
    return eglMakeCurrent(record->display, record->surface, record->surface, context) == EGL_TRUE;
}

bool EglWindowSystem::SwapBuffers(std::intptr_t hdc) {
    const WindowRecord* record = deviceContexts_.Find(hdc);
    if (record == nullptr || record->surface == EGL_NO_SURFACE) {
        return false;
    }
    return eglSwapBuffers(record->display, record->surface) == EGL_TRUE;
}

const ContextFeatures& EglWindowSystem::CurrentFeatures() {
    const EGLContext current = eglGetCurrentContext();
    // The stored handle starts as EGL_NO_CONTEXT, and GetProcAddress returns early when no context
    // is current, so the first lookup always reads. Later lookups with the same context reuse the
    // result, which spares a walk through the extensions for each name.
    if (current != featuresContext_) {
        features_ = ReadCurrentFeatures(&LookUpEgl);
        featuresContext_ = current;
    }
    return features_;
}

ProcAddress EglWindowSystem::GetProcAddress(const char* name) {
    if (name == nullptr || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE ||
        eglGetCurrentContext() == EGL_NO_CONTEXT) {
        return nullptr;
    }
    const std::string_view wanted(name);
    // Answered ahead of the entry-point list by the local function, since swap intervals are set
    // through EGL here.
    if (wanted == "wglSwapIntervalEXT") {
        return reinterpret_cast<ProcAddress>(&SwapIntervalOfCurrentDisplay);
    }
    // eglGetProcAddress answers any name with a stub, so only names of the
    // entry-point list are answered, and only when the context offers them.
    const EntryPointRow* row = FindEntryPoint(wanted);
    if (row == nullptr || !Offers(CurrentFeatures(), *row)) {
        return nullptr;
    }
    return reinterpret_cast<ProcAddress>(eglGetProcAddress(name));
}

bool EglWindowSystem::ForgetWindow(const NativeWindow& window) {
    WindowRecord* offscreen = window.offscreen();
    if (offscreen == nullptr) {
        return false;
    }
    // Read before ForgetOffscreen, which resets the surface. X11 windows have returned false above
    // and keep their record and surface.
    const bool held = offscreen->surface != EGL_NO_SURFACE;
    ForgetOffscreen(*offscreen);
    return held;
}

void EglWindowSystem::ForgetOffscreen(WindowRecord& window) noexcept {
    // Done even when no format was ever set, as device contexts can exist without a surface and
    // must not lead to a record that is going away.
    deviceContexts_.ForgetWindow(&window);
    if (window.surface == EGL_NO_SURFACE) {
        return;
    }
    if (eglBindAPI(EGL_OPENGL_API) == EGL_TRUE &&
        eglGetCurrentSurface(EGL_DRAW) == window.surface) {
        // EGL accepts a context without surfaces only with this extension; otherwise the context
        // has to be released together with the surface.
        const EGLContext context =
            HasDisplayExtension(window.display, "EGL_KHR_surfaceless_context")
                ? eglGetCurrentContext()
                : EGL_NO_CONTEXT;
        eglMakeCurrent(window.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }
    // Follows the release above because EGL puts off destroying a surface for as long as it is
    // current.
    eglDestroySurface(window.display, window.surface);
    // Back to the state before SetPixelFormat, so a second call returns early and the record could
    // take a new format.
    window.surface = EGL_NO_SURFACE;
    window.config = nullptr;
    window.configId = 0;
}

std::size_t EglWindowSystem::X11Surfaces() const noexcept {
    std::size_t count = 0;
    for (const X11Display& display : x11Displays_) {
        for (const auto& record : display.windows) {
            // A record without a surface had a device context requested but no pixel format set,
            // so it does not count.
            count += record->surface != EGL_NO_SURFACE ? 1 : 0;
        }
    }
    return count;
}

} // namespace kivo::detail
