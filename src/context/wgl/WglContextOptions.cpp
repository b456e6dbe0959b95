#include "context/wgl/WglContextOptions.hpp"

#include <windows.h>

#include <array>

#include "context/ContextDescriptions.hpp"
#include "context/wgl/WglExtensions.hpp"
#include "context/wgl/WglOffscreen.hpp"

namespace kivo::detail {

namespace {

// The two ARB functions. They are looked up with a context current, so a
// hidden window with a plain pixel format lends one for a moment (the window
// being set up cannot: its pixel format is what is to be chosen).
struct ArbFunctions {
    wgl::ChoosePixelFormatProc choosePixelFormat = nullptr;
    wgl::CreateContextAttribsProc createContext = nullptr;
};

ArbFunctions LookUpWithProbeWindow() {
    ArbFunctions found;
    const HWND window = MakeHiddenWindow();
    if (window == nullptr) {
        return found;
    }
    const HDC hdc = GetDC(window);
    PIXELFORMATDESCRIPTOR plain{};
    plain.nSize = sizeof plain;
    plain.nVersion = 1;
    plain.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    plain.cColorBits = 32;
    const int format = ChoosePixelFormat(hdc, &plain);
    if (format != 0 && SetPixelFormat(hdc, format, &plain) != FALSE) {
        if (const HGLRC probe = wglCreateContext(hdc); probe != nullptr) {
            const HGLRC previousContext = wglGetCurrentContext();
            const HDC previousDc = wglGetCurrentDC();
            if (wglMakeCurrent(hdc, probe) != FALSE) {
                found.choosePixelFormat =
                    wgl::LookUpAs<wgl::ChoosePixelFormatProc>("wglChoosePixelFormatARB");
                found.createContext =
                    wgl::LookUpAs<wgl::CreateContextAttribsProc>("wglCreateContextAttribsARB");
            }
            wglMakeCurrent(previousDc, previousContext);
            wglDeleteContext(probe);
        }
    }
    ReleaseDC(window, hdc);
    DestroyWindow(window);
    return found;
}

// Looked up once: the driver's functions serve every window and context.
const ArbFunctions& Functions() {
    static const ArbFunctions functions = LookUpWithProbeWindow();
    return functions;
}

// A zero-terminated list of attribute-value pairs, in place.
class AttributeList {
public:
    void Add(int attribute, int value) noexcept {
        values_[size_++] = attribute;
        values_[size_++] = value;
    }
    const int* data() const noexcept { return values_.data(); } // ends in 0

private:
    std::array<int, 32> values_{};
    std::size_t size_ = 0;
};

// The attribute list of WGL_ARB_create_context for `options`.
AttributeList ContextAttributes(const ContextOptions& options) {
    AttributeList list;
    int major = options.major;
    int minor = options.minor;
    if (major == 0 && options.profile == Profile::Core) {
        major = 3; // the first core version; the driver gives its highest
        minor = 2;
    }
    if (major != 0) {
        list.Add(wgl::kContextMajorVersion, major);
        list.Add(wgl::kContextMinorVersion, minor);
    }
    list.Add(wgl::kContextProfileMask, options.profile == Profile::Core
                                           ? wgl::kContextCoreProfileBit
                                           : wgl::kContextCompatibilityProfileBit);
    if (options.debug) {
        list.Add(wgl::kContextFlags, wgl::kContextDebugBit);
    }
    return list;
}

} // namespace

std::int32_t ChooseFormatWith(HDC__* hdc, bool pbuffer, const ContextOptions& options,
                              std::string& why) {
    const ArbFunctions& arb = Functions();
    if (arb.choosePixelFormat == nullptr) {
        why = "the driver lacks WGL_ARB_pixel_format";
        return 0;
    }
    AttributeList list;
    list.Add(pbuffer ? wgl::kDrawToPbuffer : wgl::kDrawToWindow, 1);
    list.Add(wgl::kSupportOpenGL, 1);
    list.Add(wgl::kDoubleBuffer, 1);
    list.Add(wgl::kPixelType, wgl::kTypeRgba);
    list.Add(wgl::kRedBits, 8);
    list.Add(wgl::kGreenBits, 8);
    list.Add(wgl::kBlueBits, 8);
    list.Add(wgl::kDepthBits, 24);
    list.Add(wgl::kStencilBits, 1);
    if (options.samples > 0) {
        list.Add(wgl::kSampleBuffers, 1);
        list.Add(wgl::kSamples, options.samples);
    }
    if (options.srgb) {
        list.Add(wgl::kFramebufferSrgbCapable, 1);
    }
    int format = 0;
    UINT count = 0;
    if (arb.choosePixelFormat(hdc, list.data(), nullptr, 1, &format, &count) == FALSE ||
        count == 0) {
        why = std::string("no WGL pixel format fits (8 bits a channel, 24 depth, 1 stencil") +
              (options.samples > 0 ? ", " + std::to_string(options.samples) + " samples" : "") +
              (options.srgb ? ", sRGB" : "") + (pbuffer ? ", for a pbuffer" : "") + ")";
        return 0;
    }
    return format;
}

void* CreateContextWithOptions(HDC__* hdc, const ContextOptions& options, std::string& why) {
    const ArbFunctions& arb = Functions();
    if (arb.createContext == nullptr) {
        why = "the driver lacks WGL_ARB_create_context";
        return nullptr;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HGLRC
    const auto share = reinterpret_cast<HGLRC>(options.shareWith);
    const HGLRC context = arb.createContext(hdc, share, ContextAttributes(options).data());
    if (context == nullptr && share != nullptr) {
        why = "the driver refused to share with context " + std::to_string(options.shareWith);
    } else if (context == nullptr) {
        why = "the driver offers no " + DescribeContext(options) + " (it offers " +
              OfferedVersions([&](const ContextOptions& probe) {
                  const HGLRC made =
                      arb.createContext(hdc, nullptr, ContextAttributes(probe).data());
                  if (made == nullptr) {
                      return false;
                  }
                  wglDeleteContext(made);
                  return true;
              }) +
              ")";
    }
    return context;
}

} // namespace kivo::detail
