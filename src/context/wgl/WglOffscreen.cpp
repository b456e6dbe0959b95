#include "context/wgl/WglOffscreen.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "context/wgl/WglExtensions.hpp"
#include "kivo/detail/GL11.hpp"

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
    // The largest viewport side of the driver's contexts (0: not told): no
    // surface drawn in full may be larger.
    std::int32_t largestViewport = 0;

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
        constexpr std::uint32_t kMaxViewportDims = 0x0D3A;
        std::int32_t dims[2] = {0, 0};
        gl11::glGetIntegerv(kMaxViewportDims, dims);
        functions.largestViewport = std::max(0, std::min(dims[0], dims[1]));
    }
    wglMakeCurrent(previousDc, previousContext);
    wglDeleteContext(probe);
    return functions.Complete();
}

// Why the driver cannot make a pbuffer of `window`'s size with `format`, or
// empty. The limit is the format's largest pbuffer, where the driver tells it,
// and never more than the largest viewport: the driver may fail (or end the
// process) making a pbuffer beyond what it can draw.
std::string BeyondPbufferLimit(const WglWindowRecord& window, HDC hdc, int format) {
    const int attributes[] = {wgl::kMaxPbufferWidth, wgl::kMaxPbufferHeight,
                              wgl::kMaxPbufferPixels};
    int told[3] = {0, 0, 0};
    if (functions.getAttributes(hdc, format, 0, 3, attributes, told) == FALSE) {
        told[0] = told[1] = told[2] = 0;
    }
    const std::int32_t viewport = functions.largestViewport;
    auto lesser = [](std::int32_t a, std::int32_t b) {
        return a <= 0 ? b : b <= 0 ? a : std::min(a, b);
    };
    const std::int32_t maxWidth = lesser(told[0], viewport);
    const std::int32_t maxHeight = lesser(told[1], viewport);
    const std::int64_t maxPixels = told[2];
    const auto pixels = static_cast<std::int64_t>(window.width) * window.height;
    if ((maxWidth <= 0 || window.width <= maxWidth) &&
        (maxHeight <= 0 || window.height <= maxHeight) && (maxPixels <= 0 || pixels <= maxPixels)) {
        return {};
    }
    std::string why = "the window is " + std::to_string(window.width) + " x " +
                      std::to_string(window.height) + " pixels; the driver renders at most " +
                      std::to_string(maxWidth) + " x " + std::to_string(maxHeight);
    if (maxPixels > 0) {
        why += " (" + std::to_string(maxPixels) + " pixels in all)";
    }
    return why + " into a pbuffer";
}

// A pbuffer of `window`'s size with its pixel format `format`, on the device
// context `hdc` of that format; false with the reason in `why`.
bool MakePbuffer(WglWindowRecord& window, HDC hdc, int format, std::string& why) {
    why = BeyondPbufferLimit(window, hdc, format);
    if (!why.empty()) {
        return false;
    }
    // The window's own format, so a context made on the helper also fits the pbuffer.
    const int noAttributes[] = {0};
    const wgl::Pbuffer pbuffer =
        functions.create(hdc, format, window.width, window.height, noAttributes);
    const HDC pbufferDc = pbuffer != nullptr ? functions.getDc(pbuffer) : nullptr;
    if (pbufferDc == nullptr) {
        if (pbuffer != nullptr) {
            functions.destroy(pbuffer);
        }
        why = "no WGL_ARB_pbuffer surface of " + std::to_string(window.width) + " x " +
              std::to_string(window.height) + " pixels could be made with pixel format " +
              std::to_string(format);
        return false;
    }
    window.format = format;
    window.pbuffer = pbuffer;
    window.pbufferDc = reinterpret_cast<std::intptr_t>(pbufferDc);
    window.pbufferWidth = window.width;
    window.pbufferHeight = window.height;
    return true;
}

// Gives back the pbuffer's device context and destroys it, taking it off this
// thread first when current here.
void FreePbuffer(wgl::Pbuffer pbuffer, HDC pbufferDc) noexcept {
    if (wglGetCurrentDC() == pbufferDc) {
        wglMakeCurrent(nullptr, nullptr);
    }
    functions.releaseDc(pbuffer, pbufferDc);
    functions.destroy(pbuffer);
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
                          const PixelFormatDescriptor& request, std::string& why) {
    const HDC helperDc = Dc(window.helperDc);
    if (::SetPixelFormat(helperDc, format,
                         reinterpret_cast<const PIXELFORMATDESCRIPTOR*>(&request)) == FALSE ||
        !EnsurePbufferFunctions(helperDc)) {
        why = "pixel format " + std::to_string(format) +
              " cannot be set on the offscreen window's helper, or the driver has no "
              "WGL_ARB_pbuffer";
        return false;
    }
    const int attribute = wgl::kDrawToPbuffer;
    int drawsToPbuffer = 0;
    if (functions.getAttributes(helperDc, format, 0, 1, &attribute, &drawsToPbuffer) == FALSE ||
        drawsToPbuffer == 0) {
        why = "pixel format " + std::to_string(format) + " does not draw into a pbuffer";
        return false;
    }
    return MakePbuffer(window, helperDc, format, why);
}

bool FitOffscreenPbuffer(WglWindowRecord& window, std::string& why) {
    if (window.pbuffer == nullptr ||
        (window.pbufferWidth == window.width && window.pbufferHeight == window.height)) {
        return true;
    }
    const wgl::Pbuffer old = window.pbuffer;
    const HDC oldDc = Dc(window.pbufferDc);
    if (!MakePbuffer(window, Dc(window.helperDc), window.format, why)) {
        return false;
    }
    FreePbuffer(old, oldDc);
    return true;
}

void FreeOffscreen(WglWindowRecord& window) noexcept {
    if (window.pbuffer != nullptr) {
        FreePbuffer(window.pbuffer, Dc(window.pbufferDc));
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
