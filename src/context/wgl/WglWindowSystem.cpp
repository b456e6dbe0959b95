#include "context/wgl/WglWindowSystem.hpp"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "context/CurrentFeatures.hpp"
#include "context/LastError.hpp"
#include "context/wgl/WglContextOptions.hpp"
#include "context/wgl/WglExtensions.hpp"
#include "context/wgl/WglOffscreen.hpp"
#include "gl/CommandTable.hpp"
#include "kivo/detail/GL11.hpp"

namespace kivo::detail {

namespace {

static_assert(sizeof(PixelFormatDescriptor) == sizeof(PIXELFORMATDESCRIPTOR));

HDC Dc(std::intptr_t hdc) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HDC
    return reinterpret_cast<HDC>(hdc);
}

const PIXELFORMATDESCRIPTOR* Descriptor(const PixelFormatDescriptor& request) {
    // The same 40 bytes, field by field (see PixelFormat.hpp).
    return reinterpret_cast<const PIXELFORMATDESCRIPTOR*>(&request);
}

// For reading the context's features: wglGetProcAddress, and the OpenGL 1.1
// functions (which it never gives) from opengl32 itself.
ProcAddress LookUpWglOrOpenGL32(const char* name) {
    if (const ProcAddress found = wgl::LookUp(name); found != nullptr) {
        return found;
    }
    static const HMODULE opengl32 = GetModuleHandleA("opengl32.dll");
    return opengl32 != nullptr ? reinterpret_cast<ProcAddress>(::GetProcAddress(opengl32, name))
                               : nullptr;
}

// "<call> failed (error N: <system text>)" for the calling thread's last error.
void ReportSystemFailure(const char* call) {
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string cause = std::string(call) + " failed (error " + std::to_string(code);
    std::string_view message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.remove_suffix(1);
    }
    if (!message.empty()) {
        cause.append(": ").append(message);
    }
    ReportFailure(cause + ")");
}

} // namespace

WglWindowSystem& WglWindowSystem::Instance() {
    // Never destroyed: offscreen windows may outlive any static destructor order.
    static WglWindowSystem* const instance = new WglWindowSystem();
    return *instance;
}

WindowSystem& PlatformWindowSystem() {
    return WglWindowSystem::Instance();
}

WindowRecord* NewOffscreenRecord(std::int32_t width, std::int32_t height) {
    auto* record = new WglWindowRecord();
    record->width = width;
    record->height = height;
    return record;
}

void DeleteOffscreenRecord(WindowRecord* record) noexcept {
    delete static_cast<WglWindowRecord*>(record);
}

WglWindowSystem::DeviceContext* WglWindowSystem::Find(std::intptr_t hdc) {
    if (hdc == 0) {
        return nullptr;
    }
    const auto found = std::find_if(deviceContexts_.begin(), deviceContexts_.end(),
                                    [hdc](const DeviceContext& d) { return d.hdc == hdc; });
    return found != deviceContexts_.end() ? &*found : nullptr;
}

WglWindowRecord* WglWindowSystem::OffscreenOf(std::intptr_t hdc) {
    const DeviceContext* found = Find(hdc);
    return found != nullptr ? found->offscreen : nullptr;
}

std::intptr_t WglWindowSystem::AddReference(std::intptr_t hdc, HWND__* hwnd,
                                            WglWindowRecord* offscreen) {
    if (DeviceContext* known = Find(hdc); known != nullptr) {
        ++known->references;
    } else {
        deviceContexts_.push_back(DeviceContext{hdc, hwnd, offscreen, 1});
    }
    return hdc;
}

std::intptr_t WglWindowSystem::GetDC(const NativeWindow& window) {
    const std::lock_guard lock(mutex_);
    if (WglWindowRecord* offscreen = WglOffscreenRecord(window); offscreen != nullptr) {
        if (!MakeOffscreenHelper(*offscreen)) {
            ReportSystemFailure("CreateWindowEx (the offscreen window's helper)");
            return 0;
        }
        if (std::find(offscreens_.begin(), offscreens_.end(), offscreen) == offscreens_.end()) {
            offscreens_.push_back(offscreen);
        }
        // Once the pixel format is set, drawing goes to the pbuffer, made again
        // when the window was resized since.
        if (std::string why; !FitOffscreenPbuffer(*offscreen, why)) {
            ReportFailure(why);
            return 0;
        }
        const std::intptr_t hdc =
            offscreen->pbufferDc != 0 ? offscreen->pbufferDc : offscreen->helperDc;
        return AddReference(hdc, nullptr, offscreen);
    }
    if (window.hwnd() == nullptr) {
        ReportFailure("the window handle names no Win32 window");
        return 0;
    }
    const HDC hdc = ::GetDC(window.hwnd());
    if (hdc == nullptr) {
        ReportSystemFailure("GetDC");
        return 0;
    }
    return AddReference(reinterpret_cast<std::intptr_t>(hdc), window.hwnd(), nullptr);
}

bool WglWindowSystem::ReleaseDC(std::intptr_t hdc) {
    const std::lock_guard lock(mutex_);
    DeviceContext* found = Find(hdc);
    if (found == nullptr) {
        return false;
    }
    if (--found->references == 0) {
        // An offscreen window's device contexts stay with it until it goes.
        if (found->offscreen == nullptr) {
            ::ReleaseDC(found->hwnd, Dc(found->hdc));
        }
        deviceContexts_.erase(deviceContexts_.begin() + (found - deviceContexts_.data()));
    }
    return true;
}

bool WglWindowSystem::RetainDC(std::intptr_t hdc) {
    const std::lock_guard lock(mutex_);
    DeviceContext* found = Find(hdc);
    if (found == nullptr) {
        return false;
    }
    ++found->references;
    return true;
}

std::int32_t WglWindowSystem::ChoosePlainFormat(std::intptr_t hdc,
                                                const PixelFormatDescriptor& request) {
    return ::ChoosePixelFormat(Dc(hdc), Descriptor(request));
}

bool WglWindowSystem::SetPlainFormat(std::intptr_t hdc, std::int32_t format,
                                     const PixelFormatDescriptor& request) {
    const std::lock_guard lock(mutex_);
    if (WglWindowRecord* offscreen = OffscreenOf(hdc); offscreen != nullptr) {
        if (offscreen->pbuffer != nullptr) {
            // A window keeps the format it was given first (and its one pbuffer).
            return offscreen->format == format;
        }
        if (hdc != offscreen->helperDc) {
            ReportFailure("the device context is not the offscreen window's own");
            return false;
        }
        if (std::string why; !MakeOffscreenPbuffer(*offscreen, format, request, why)) {
            ReportFailure(why);
            return false;
        }
        return true;
    }
    // A window keeps its first format: the same one again is no change.
    if (format != 0 && ::GetPixelFormat(Dc(hdc)) == format) {
        return true;
    }
    if (::SetPixelFormat(Dc(hdc), format, Descriptor(request)) == FALSE) {
        ReportSystemFailure("SetPixelFormat");
        return false;
    }
    return true;
}

std::intptr_t WglWindowSystem::ContextTarget(std::intptr_t hdc) {
    if (const WglWindowRecord* offscreen = OffscreenOf(hdc);
        offscreen != nullptr && offscreen->pbufferDc != 0) {
        return offscreen->pbufferDc;
    }
    return hdc;
}

std::intptr_t WglWindowSystem::Keep(void* context, const char* call) {
    if (context == nullptr) {
        if (call != nullptr) {
            ReportSystemFailure(call);
        }
        return 0;
    }
    contexts_.push_back(reinterpret_cast<std::intptr_t>(context));
    return contexts_.back();
}

std::intptr_t WglWindowSystem::CreatePlainContext(std::intptr_t hdc, std::intptr_t share) {
    const std::lock_guard lock(mutex_);
    const HGLRC context = wglCreateContext(Dc(ContextTarget(hdc)));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HGLRC
    const auto shared = reinterpret_cast<HGLRC>(share);
    if (context != nullptr && share != 0 && wglShareLists(shared, context) == FALSE) {
        ReportSystemFailure("wglShareLists");
        wglDeleteContext(context);
        return 0;
    }
    return Keep(context, "wglCreateContext");
}

std::int32_t WglWindowSystem::ChoosePixelFormat(std::intptr_t hdc,
                                                const PixelFormatDescriptor& request,
                                                const ContextOptions& options) {
    if (options.samples <= 0 && !options.srgb) {
        return ChoosePlainFormat(hdc, request);
    }
    bool pbuffer = false;
    {
        const std::lock_guard lock(mutex_);
        pbuffer = OffscreenOf(hdc) != nullptr;
    }
    std::string why;
    const std::int32_t format = ChooseFormatWith(Dc(hdc), pbuffer, options, why);
    if (format == 0) {
        ReportFailure(why);
    }
    return format;
}

bool WglWindowSystem::SetPixelFormat(std::intptr_t hdc, std::int32_t format,
                                     const PixelFormatDescriptor& request, const ContextOptions&) {
    // A format index is a format index, however it was chosen.
    return SetPlainFormat(hdc, format, request);
}

std::intptr_t WglWindowSystem::CreateContext(std::intptr_t hdc, const ContextOptions& options) {
    if (options.major == 0 && options.profile == Profile::Compatibility && !options.debug) {
        return CreatePlainContext(hdc, options.shareWith);
    }
    const std::lock_guard lock(mutex_);
    std::string why;
    void* const context = CreateContextWithOptions(Dc(ContextTarget(hdc)), options, why);
    if (context == nullptr) {
        ReportFailure(why);
    }
    return Keep(context, nullptr);
}

bool WglWindowSystem::MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) {
    if (hdc == 0 && hglrc != 0) {
        // No window to draw into (GetDC failed): nothing is left current, as
        // after any failed wglMakeCurrent (some implementations keep the old one).
        wglMakeCurrent(nullptr, nullptr);
        ReportFailure("no device context to make the context current on");
        return false;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HGLRC
    if (wglMakeCurrent(Dc(hdc), reinterpret_cast<HGLRC>(hglrc)) == FALSE) {
        ReportSystemFailure("wglMakeCurrent");
        return false;
    }
    return true;
}

std::intptr_t WglWindowSystem::CurrentContext() {
    return reinterpret_cast<std::intptr_t>(wglGetCurrentContext());
}

bool WglWindowSystem::SwapBuffers(std::intptr_t hdc) {
    bool offscreen = false;
    {
        const std::lock_guard lock(mutex_);
        const WglWindowRecord* record = OffscreenOf(hdc);
        offscreen = record != nullptr && hdc == record->pbufferDc;
    }
    if (offscreen) {
        // A pbuffer has no screen to present to: its picture stays in place for
        // reading back, as with an EGL pbuffer; the drawing is flushed.
        if (wglGetCurrentDC() == Dc(hdc)) {
            gl11::glFlush();
        }
        return true;
    }
    if (::SwapBuffers(Dc(hdc)) == FALSE) {
        ReportSystemFailure("SwapBuffers");
        return false;
    }
    return true;
}

ProcAddress WglWindowSystem::GetProcAddress(const char* name) {
    if (name == nullptr || wglGetCurrentContext() == nullptr) {
        return nullptr;
    }
    const std::size_t command = FindCommand(std::string_view(name));
    ProcAddress found = wgl::LookUp(name);
    if (found == nullptr && command != CommandCount() && CommandAt(command).compat != 0 &&
        CommandAt(command).compat <= 11) {
        // wglGetProcAddress never gives the OpenGL 1.0 and 1.1 functions: they
        // are opengl32's own exports.
        found = LookUpWglOrOpenGL32(name);
    }
    if (found == nullptr) {
        return nullptr;
    }
    // wglGetProcAddress is honest about names it lacks, but it may answer with
    // a function that the context's version and extensions do not offer.
    if (command != CommandCount() &&
        !Offers(CurrentContextFeatures(wglGetCurrentContext(), &LookUpWglOrOpenGL32),
                CommandAt(command))) {
        return nullptr;
    }
    return found;
}

bool WglWindowSystem::DeleteContext(std::intptr_t hglrc) {
    const std::lock_guard lock(mutex_);
    const auto held = std::find(contexts_.begin(), contexts_.end(), hglrc);
    if (held == contexts_.end()) {
        return false;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HGLRC
    const auto context = reinterpret_cast<HGLRC>(hglrc);
    if (wglGetCurrentContext() == context) {
        wglMakeCurrent(nullptr, nullptr);
    }
    wglDeleteContext(context);
    contexts_.erase(held);
    NoteContextDeleted();
    return true;
}

bool WglWindowSystem::FreeWindow(const NativeWindow& window, bool all) noexcept {
    bool held = false;
    for (auto at = deviceContexts_.begin(); at != deviceContexts_.end();) {
        const bool ofWindow = all || (window.offscreen() != nullptr
                                          ? at->offscreen == window.offscreen()
                                          : at->offscreen == nullptr && at->hwnd == window.hwnd());
        if (!ofWindow) {
            ++at;
            continue;
        }
        if (at->offscreen == nullptr) {
            ::ReleaseDC(at->hwnd, Dc(at->hdc));
        }
        held = true;
        at = deviceContexts_.erase(at);
    }
    for (auto at = offscreens_.begin(); at != offscreens_.end();) {
        if (!all && *at != window.offscreen()) {
            ++at;
            continue;
        }
        held = true;
        FreeOffscreen(**at);
        at = offscreens_.erase(at);
    }
    return held;
}

bool WglWindowSystem::SurfaceSize(std::intptr_t hdc, std::int32_t& width, std::int32_t& height) {
    const std::lock_guard lock(mutex_);
    const DeviceContext* found = Find(hdc);
    if (found == nullptr) {
        return false;
    }
    if (found->offscreen != nullptr) {
        width = found->offscreen->width;
        height = found->offscreen->height;
        return true;
    }
    RECT client{};
    if (found->hwnd == nullptr || GetClientRect(found->hwnd, &client) == FALSE) {
        return false;
    }
    width = client.right - client.left;
    height = client.bottom - client.top;
    return width > 0 && height > 0;
}

bool WglWindowSystem::ResizeWindow(const NativeWindow& window, std::int32_t width,
                                   std::int32_t height) {
    // A Win32 window's size is the system's. An offscreen window's pbuffer is
    // made again at the new size by its next device context (GetDC).
    if (WglWindowRecord* offscreen = WglOffscreenRecord(window); offscreen != nullptr) {
        const std::lock_guard lock(mutex_);
        offscreen->width = width;
        offscreen->height = height;
    }
    return true;
}

bool WglWindowSystem::ForgetWindow(const NativeWindow& window, bool releaseContext) {
    const std::lock_guard lock(mutex_);
    if (window.isNone()) {
        return false;
    }
    // WGL has no context without a surface: one drawing into an offscreen
    // window's pbuffer is released with it, whatever `releaseContext` says. A
    // Win32 window stays the application's, and so does a context on it unless
    // it is to be released.
    if (releaseContext && window.hwnd() != nullptr && wglGetCurrentDC() != nullptr &&
        WindowFromDC(wglGetCurrentDC()) == window.hwnd()) {
        wglMakeCurrent(nullptr, nullptr);
    }
    return FreeWindow(window, false);
}

void WglWindowSystem::Shutdown() {
    const std::lock_guard lock(mutex_);
    wglMakeCurrent(nullptr, nullptr);
    for (const std::intptr_t context : contexts_) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HGLRC
        wglDeleteContext(reinterpret_cast<HGLRC>(context));
        NoteContextDeleted();
    }
    contexts_.clear();
    FreeWindow(NativeWindow{}, true);
}

std::size_t WglWindowSystem::LiveDeviceContexts() const {
    const std::lock_guard lock(mutex_);
    return deviceContexts_.size();
}

} // namespace kivo::detail
