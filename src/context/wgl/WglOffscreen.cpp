#include "context/wgl/WglOffscreen.hpp"

#include <windows.h>

#include "context/wgl/WglExtensions.hpp"

namespace kivo::detail {

namespace {

HDC Dc(std::intptr_t hdc) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HDC
    return reinterpret_cast<HDC>(hdc);
}

// The pbuffer functions, looked up while a context is current.
struct PbufferFunctions {
    wgl::GetPixelFormatAttribivProc getAttributes = nullptr;
    wgl::CreatePbufferProc create = nullptr;
    wgl::GetPbufferDcProc getDc = nullptr;
    wgl::ReleasePbufferDcProc releaseDc = nullptr;
    wgl::DestroyPbufferProc destroy = nullptr;

    bool Complete() const noexcept {
        return getAttributes != nullptr && create != nullptr && getDc != nullptr &&
               releaseDc != nullptr && destroy != nullptr;
    }
};

// Filled by the first pbuffer made; the driver's functions serve every context.
PbufferFunctions functions;

void LookUpPbufferFunctions() {
    functions.getAttributes =
        wgl::LookUpAs<wgl::GetPixelFormatAttribivProc>("wglGetPixelFormatAttribivARB");
    functions.create = wgl::LookUpAs<wgl::CreatePbufferProc>("wglCreatePbufferARB");
    functions.getDc = wgl::LookUpAs<wgl::GetPbufferDcProc>("wglGetPbufferDCARB");
    functions.releaseDc = wgl::LookUpAs<wgl::ReleasePbufferDcProc>("wglReleasePbufferDCARB");
    functions.destroy = wgl::LookUpAs<wgl::DestroyPbufferProc>("wglDestroyPbufferARB");
}

// Looks the functions up with a context of `hdc`'s pixel format current for a moment.
bool EnsurePbufferFunctions(HDC hdc) {
    if (functions.Complete()) {
        return true;
    }
    const HGLRC previousContext = wglGetCurrentContext();
    const HDC previousDc = wglGetCurrentDC();
    const HGLRC probe = wglCreateContext(hdc);
    if (probe == nullptr) {
        return false;
    }
    if (wglMakeCurrent(hdc, probe) != FALSE) {
        LookUpPbufferFunctions();
    }
    wglMakeCurrent(previousDc, previousContext);
    wglDeleteContext(probe);
    return functions.Complete();
}

} // namespace

HWND__* MakeHiddenWindow() {
    static constexpr const char* kClass = "kivo hidden window";
    // Its own device context (CS_OWNDC), so the device context that carries the
    // pixel format stays the same for the window's life.
    static const bool registered = [] {
        WNDCLASSEXA description{};
        description.cbSize = sizeof description;
        description.style = CS_OWNDC;
        description.lpfnWndProc = DefWindowProcA;
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = kClass;
        return RegisterClassExA(&description) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) {
        return nullptr;
    }
    return CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

bool MakeOffscreenHelper(WglWindowRecord& window) {
    if (window.helper != nullptr) {
        return true;
    }
    const HWND helper = MakeHiddenWindow();
    if (helper == nullptr) {
        return false;
    }
    const HDC hdc = ::GetDC(helper);
    if (hdc == nullptr) {
        DestroyWindow(helper);
        return false;
    }
    window.helper = helper;
    window.helperDc = reinterpret_cast<std::intptr_t>(hdc);
    return true;
}

bool MakeOffscreenPbuffer(WglWindowRecord& window, std::int32_t format,
                          const PixelFormatDescriptor& request) {
    const HDC helperDc = Dc(window.helperDc);
    if (::SetPixelFormat(helperDc, format,
                         reinterpret_cast<const PIXELFORMATDESCRIPTOR*>(&request)) == FALSE ||
        !EnsurePbufferFunctions(helperDc)) {
        return false;
    }
    const int attribute = wgl::kDrawToPbuffer;
    int drawsToPbuffer = 0;
    if (functions.getAttributes(helperDc, format, 0, 1, &attribute, &drawsToPbuffer) == FALSE ||
        drawsToPbuffer == 0) {
        return false;
    }
    // The window's own format, so a context made on the helper also fits the pbuffer.
    const int noAttributes[] = {0};
    const wgl::Pbuffer pbuffer =
        functions.create(helperDc, format, window.width, window.height, noAttributes);
    if (pbuffer == nullptr) {
        return false;
    }
    const HDC pbufferDc = functions.getDc(pbuffer);
    if (pbufferDc == nullptr) {
        functions.destroy(pbuffer);
        return false;
    }
    window.format = format;
    window.pbuffer = pbuffer;
    window.pbufferDc = reinterpret_cast<std::intptr_t>(pbufferDc);
    return true;
}

void FreeOffscreen(WglWindowRecord& window) noexcept {
    if (window.pbuffer != nullptr) {
        const HDC pbufferDc = Dc(window.pbufferDc);
        if (wglGetCurrentDC() == pbufferDc) {
            wglMakeCurrent(nullptr, nullptr);
        }
        functions.releaseDc(window.pbuffer, pbufferDc);
        functions.destroy(window.pbuffer);
        window.pbuffer = nullptr;
        window.pbufferDc = 0;
        window.format = 0;
    }
    if (window.helper != nullptr) {
        if (wglGetCurrentDC() == Dc(window.helperDc)) {
            wglMakeCurrent(nullptr, nullptr);
        }
        ::ReleaseDC(window.helper, Dc(window.helperDc));
        // A window can only be destroyed by its own thread; from another one it
        // is asked to close, which its thread's message loop does.
        if (DestroyWindow(window.helper) == FALSE) {
            PostMessageA(window.helper, WM_CLOSE, 0, 0);
        }
        window.helper = nullptr;
        window.helperDc = 0;
    }
}

} // namespace kivo::detail
