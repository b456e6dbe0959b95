// A real X11 window (under Xvfb: the test command starts one and sets DISPLAY).
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>

#include <cstdint>

#include "context/egl/EglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "support/EglContextProbes.hpp"
#include "support/X11Windows.hpp"

using kivo::GL;
using kivo::detail::EglWindowSystem;

namespace {

constexpr int kSize = 64;

// Opens the display, maps a kSize x kSize window and waits for its first Expose.
class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = Connection();
        ASSERT_NE(display_, nullptr) << "no X display: run the tests under xvfb-run (make test)";
        window_ = kivo::testing::MakeX11Window(display_, kSize, &first_expose_);
    }

    void TearDown() override {
        if (display_ != nullptr) {
            GL::MakeCurrent();
        }
    }

    // One connection for the process, opened once and never closed: the
    // window system keeps an EGL display on it for as long as the process runs.
    static Display* Connection() {
        static Display* const display = XOpenDisplay(nullptr);
        return display;
    }
    static Display* SecondConnection() {
        static Display* const display = XOpenDisplay(nullptr);
        return display;
    }

    kivo::NativeWindow Handle() const { return kivo::NativeWindow::X11(display_, window_); }

    unsigned long PixelAt(int x, int y) const {
        return kivo::testing::PixelOnScreen(display_, window_, x, y);
    }

    // Makes the context current with `makeCurrent` 100,000 times (once more before,
    // so that lazily made state is in place): surfaces, device contexts,
    // descriptors and the heap stay as they were, and the next frame is shown.
    template <typename MakeCurrent>
    void ExpectFlatOver100k(MakeCurrent makeCurrent) {
        // A warm-up first, so that state the driver and Xlib make lazily is in place.
        for (int i = 0; i < 1000; ++i) {
            ASSERT_NE(makeCurrent(), 0) << "warm-up call " << i;
        }
        auto& system = EglWindowSystem::Instance();
        const std::size_t surfacesBefore = system.X11Surfaces();
        const std::size_t liveBefore = system.LiveDeviceContexts();
        const std::size_t fdsBefore = kivo::testing::OpenFileDescriptors();
        const std::size_t heapBefore = mallinfo2().uordblks;

        for (int i = 0; i < 100000; ++i) {
            ASSERT_NE(makeCurrent(), 0) << "call " << i;
        }

        EXPECT_EQ(system.X11Surfaces(), surfacesBefore);
        EXPECT_EQ(system.LiveDeviceContexts(), liveBefore);
        EXPECT_EQ(kivo::testing::OpenFileDescriptors(), fdsBefore);
        const std::size_t heapAfter = mallinfo2().uordblks;
        EXPECT_LE(heapAfter, heapBefore + kivo::testing::kHeapSlackOver100kCalls)
            << "heap grew by " << heapAfter - heapBefore;
        ClearTo(1.0f, 1.0f, 0.0f);
        EXPECT_TRUE(GL::SwapBuffers());
        EXPECT_EQ(PixelAt(1, 1), 0xFFFF00u);
    }

    void ClearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    XEvent first_expose_{};
};

TEST_F(X11Window, InitClearAndSwapShowTheColourInTheWindow) {
    const auto result = GL::Init(Handle());
    ASSERT_NE(result[0], 0);
    ASSERT_NE(result[1], 0);
    EXPECT_NE(GL::glUseProgram, nullptr);
    EXPECT_NE(GL::glBindFramebufferEXT, nullptr);

    ClearTo(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(GL::SwapBuffers());
    glFinish();
    EXPECT_EQ(PixelAt(5, 5), 0x00FF00u);
    EXPECT_EQ(PixelAt(kSize - 1, kSize - 1), 0x00FF00u);

    ClearTo(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(PixelAt(30, 40), 0xFF0000u);
}

TEST_F(X11Window, TheChosenConfigIsTheWindowsVisualWithEightBitChannels) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display_, window_, &attributes), 0);
    EXPECT_EQ(static_cast<VisualID>(kivo::testing::CurrentConfigAttribute(EGL_NATIVE_VISUAL_ID)),
              XVisualIDFromVisual(attributes.visual));
    EXPECT_NE(kivo::testing::CurrentConfigAttribute(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT, 0);
    kivo::testing::ExpectRequestedConfigBits();
}

TEST_F(X11Window, AnExposeEventPaintsThroughTheWindow) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    ASSERT_TRUE(GL::MakeCurrent());
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    const kivo::PaintEventArgs e = kivo::PaintEventArgs::FromExpose(first_expose_);
    EXPECT_EQ(e.Graphics.Window(), Handle());
    const std::intptr_t hdc = GL::MakeCurrent(e);
    EXPECT_EQ(hdc, e.Graphics.GetHdc());
    ASSERT_NE(hdc, 0);
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);

    ClearTo(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(PixelAt(10, 10), 0x0000FFu);
}

TEST_F(X11Window, MakeCurrentThroughTheWindowPresentsOnTheScreen) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    ASSERT_TRUE(GL::MakeCurrent());
    const std::intptr_t hdc = GL::MakeCurrent(Handle());
    ASSERT_NE(hdc, 0);
    ClearTo(1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(PixelAt(7, 50), 0xFF00FFu);
}

// The pattern of an X11 paint handler: the paint event lives only for the call.
TEST_F(X11Window, ATemporaryPaintEventPresentsEveryFrame) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    const struct {
        float r, g, b;
        unsigned long shown;
    } frames[] = {{1, 0, 0, 0xFF0000u}, {0, 1, 1, 0x00FFFFu}, {1, 1, 1, 0xFFFFFFu}};
    for (const auto& frame : frames) {
        ASSERT_NE(GL::MakeCurrent(kivo::PaintEventArgs::FromExpose(first_expose_)), 0);
        ClearTo(frame.r, frame.g, frame.b);
        ASSERT_TRUE(GL::SwapBuffers());
        EXPECT_EQ(PixelAt(20, 20), frame.shown);
    }
}

TEST_F(X11Window, ManyTemporaryPaintEventsLeaveResourcesFlat) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    ExpectFlatOver100k(
        [this] { return GL::MakeCurrent(kivo::PaintEventArgs::FromExpose(first_expose_)); });
}

TEST_F(X11Window, OnlyExposeEventsMakePaintEvents) {
    XEvent other{};
    other.type = KeyPress;
    EXPECT_THROW(kivo::PaintEventArgs::FromExpose(other), std::invalid_argument);
}

TEST_F(X11Window, WindowsOnOneConnectionShareOneEglDisplay) {
    XEvent exposed{};
    const Window second = kivo::testing::MakeX11Window(display_, kSize, &exposed);
    Display* other = SecondConnection();
    ASSERT_NE(other, nullptr);
    const Window third = kivo::testing::MakeX11Window(other, kSize, &exposed);

    auto& system = EglWindowSystem::Instance();
    const std::intptr_t a = system.GetDC(Handle());
    const std::intptr_t b = system.GetDC(kivo::NativeWindow::X11(display_, second));
    const std::intptr_t c = system.GetDC(kivo::NativeWindow::X11(other, third));
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(c, 0);
    EXPECT_NE(system.RecordOf(a), system.RecordOf(b));
    EXPECT_EQ(system.RecordOf(a)->display, system.RecordOf(b)->display);
    EXPECT_NE(system.RecordOf(a)->display, system.RecordOf(c)->display);
    // A second device context of a window refers to the same record.
    const std::intptr_t a2 = system.GetDC(Handle());
    EXPECT_EQ(system.RecordOf(a2), system.RecordOf(a));
    for (const std::intptr_t hdc : {a, b, c, a2}) {
        EXPECT_TRUE(system.ReleaseDC(hdc));
    }
}

TEST_F(X11Window, ManyMakeCurrentCallsLeaveResourcesFlat) {
    ASSERT_NE(GL::Init(Handle())[0], 0);
    ExpectFlatOver100k([this] { return GL::MakeCurrent(Handle()); });
}

} // namespace
