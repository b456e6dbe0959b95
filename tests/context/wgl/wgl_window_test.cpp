// The WGL backend on real Win32 windows (under Wine, on Mesa): GL::Init and the
// pixel format it asks for, device contexts that do not pile up, a WM_PAINT
// paint event, honest function lookup, and an offscreen pbuffer.
#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "context/wgl/WglExtensions.hpp"
#include "context/wgl/WglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

namespace {

using kivo::GL;
using kivo::NativeWindow;
using kivo::detail::WglWindowSystem;

// One visible top-level window of a class with or without its own device context.
class Win32Window : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const bool ownDc = GetParam();
        const char* name = ownDc ? "kivo test own dc" : "kivo test common dc";
        WNDCLASSEXA description{};
        description.cbSize = sizeof description;
        description.style = ownDc ? CS_OWNDC : 0;
        description.lpfnWndProc = Procedure;
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = name;
        RegisterClassExA(&description);
        hwnd_ = CreateWindowExA(0, name, "kivo test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 96,
                                64, nullptr, nullptr, description.hInstance, nullptr);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override {
        GL::Shutdown();
        if (hwnd_ != nullptr) {
            DestroyWindow(hwnd_);
        }
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT && painting != nullptr) {
            painting(hwnd);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    static inline void (*painting)(HWND) = nullptr;

    NativeWindow Handle() const { return NativeWindow::Win32(hwnd_); }

    HWND hwnd_ = nullptr;
};

TEST_P(Win32Window, InitGivesTheRequestedPixelFormatAndACurrentContext) {
    const auto [hdc, hglrc] = GL::Init(Handle());
    ASSERT_NE(hdc, 0);
    ASSERT_NE(hglrc, 0);
    EXPECT_EQ(wglGetCurrentContext(), reinterpret_cast<HGLRC>(hglrc));
    EXPECT_EQ(wglGetCurrentDC(), reinterpret_cast<HDC>(hdc));
    EXPECT_EQ(WindowFromDC(reinterpret_cast<HDC>(hdc)), hwnd_);

    PIXELFORMATDESCRIPTOR format{};
    const HDC dc = reinterpret_cast<HDC>(hdc);
    ASSERT_NE(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof format, &format), 0);
    EXPECT_NE(format.dwFlags & PFD_DOUBLEBUFFER, 0u);
    EXPECT_NE(format.dwFlags & PFD_SUPPORT_OPENGL, 0u);
    EXPECT_NE(format.dwFlags & PFD_DRAW_TO_WINDOW, 0u);
    EXPECT_EQ(format.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(format.cRedBits, 8);
    EXPECT_GE(format.cDepthBits, 24);
    EXPECT_GE(format.cStencilBits, 1);

    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_NE(GL::glCreateShader, nullptr);
}

TEST_P(Win32Window, MakingCurrentEveryFrameHoldsOneDeviceContext) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    auto& system = WglWindowSystem::Instance();
    const std::size_t held = system.LiveDeviceContexts();
    for (int frame = 0; frame < 500; ++frame) {
        ASSERT_NE(GL::MakeCurrent(Handle()), 0) << frame;
        ASSERT_TRUE(GL::SwapBuffers());
    }
    EXPECT_EQ(system.LiveDeviceContexts(), held);
    EXPECT_EQ(held, 1u);
    EXPECT_TRUE(GL::ForgetWindow(Handle()));
    EXPECT_EQ(system.LiveDeviceContexts(), 0u);
}

TEST_P(Win32Window, APaintEventBeginsAndEndsPaintingAndDrawsThroughTheLibrarysDc) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    static std::intptr_t madeCurrent = 0, paintHdc = 0, libraryHdc = 0;
    painting = [](HWND hwnd) {
        const auto e = kivo::PaintEventArgs::FromWmPaint(hwnd);
        paintHdc = e.PaintHdc();
        libraryHdc = e.Graphics.GetHdc();
        madeCurrent = GL::MakeCurrent(e);
    };
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_); // sends WM_PAINT now
    painting = nullptr;
    EXPECT_NE(paintHdc, 0);
    EXPECT_NE(libraryHdc, 0);
    EXPECT_EQ(madeCurrent, libraryHdc);
    // EndPaint validated the window: nothing is left to paint.
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(hwnd_, &update, FALSE));
    // The event is gone; the binding's own reference still presents.
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(WglWindowSystem::Instance().LiveDeviceContexts(), 1u);
}

// WGL_ARB_pixel_format and WGL_ARB_create_context on a Win32 window: a 4-sample
// sRGB format and a core debug context.
TEST_P(Win32Window, ContextOptionsGiveTheFormatAndContextAskedFor) {
    kivo::ContextOptions options;
    options.major = 3;
    options.minor = 3;
    options.profile = kivo::Profile::Core;
    options.debug = true;
    options.samples = 4;
    options.srgb = true;
    const auto [hdc, hglrc] = GL::Init(Handle(), options);
    ASSERT_NE(hdc, 0) << GL::LastError();
    ASSERT_NE(hglrc, 0) << GL::LastError();
    EXPECT_EQ(GL::Version().profile, kivo::Profile::Core);
    std::int32_t value[1] = {0};
    GL::GetIntegerv(GL::SAMPLES, value);
    EXPECT_GE(value[0], 4);
    GL::GetIntegerv(GL::CONTEXT_FLAGS, value);
    EXPECT_NE(static_cast<std::uint32_t>(value[0]) & GL::CONTEXT_FLAG_DEBUG_BIT, 0u);
    EXPECT_TRUE(GL::SwapBuffers());
}

INSTANTIATE_TEST_SUITE_P(Classes, Win32Window, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OwnDc" : "CommonDc"; });

TEST(WglLookup, SmallFailureValuesAreNoAddress) {
    for (const std::intptr_t none : {0, 1, 2, 3, -1}) {
        EXPECT_TRUE(kivo::detail::wgl::IsNoAddress(none)) << none;
    }
    for (const std::intptr_t some : {4, 0x1000, -2}) {
        EXPECT_FALSE(kivo::detail::wgl::IsNoAddress(some)) << some;
    }
}

TEST(WglLookup, AnswersOnlyWhatTheCurrentContextOffers) {
    kivo::OffscreenWindow window(8, 8);
    ASSERT_NE(GL::Init(window.Handle())[1], 0);
    auto& system = WglWindowSystem::Instance();
    EXPECT_NE(system.GetProcAddress("glCreateShader"), nullptr);
    EXPECT_NE(system.GetProcAddress("wglSwapIntervalEXT"), nullptr);
    // WGL never gives OpenGL 1.1 functions; the window system answers with
    // opengl32's own export, the function the library links by name.
    EXPECT_EQ(kivo::detail::wgl::LookUp("glClear"), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(system.GetProcAddress("glClear")),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glClear")));
    EXPECT_EQ(system.GetProcAddress("glNoSuchFunctionKIVO"), nullptr);
    GL::SwapIntervalEXT(1);
    EXPECT_TRUE(GL::MakeCurrent());
    EXPECT_EQ(system.GetProcAddress("glCreateShader"), nullptr) << "no context is current";
}

TEST(WglOffscreen, APbufferOfTheWindowsSizeKeepsItsPictureAcrossSwapBuffers) {
    kivo::OffscreenWindow window(20, 10);
    ASSERT_NE(GL::Init(window.Handle())[0], 0);
    std::int32_t viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 10);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(GL::SwapBuffers());
    std::uint8_t pixel[4] = {};
    glReadPixels(19, 9, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_TRUE(GL::ForgetWindow(window.Handle()));
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "WGL has no context without a surface";
}

} // namespace
