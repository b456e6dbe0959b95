// A program's whole life: windows forgotten or destroyed, displays closed and
// reopened, Init again and again, Shutdown, with file descriptors and resident
// memory bounded over a thousand rounds. Real windows under Xvfb (the test
// command starts one; two tests start private servers of their own).
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "context/egl/EglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "support/EglContextProbes.hpp"
#include "support/X11DisplayTest.hpp"
#include "support/X11Windows.hpp"

using kivo::GL;
using kivo::NativeWindow;
using kivo::detail::EglWindowSystem;
using kivo::testing::OpenFileDescriptors;
using kivo::testing::ResidentBytes;

namespace {

constexpr std::size_t kResidentBound = 16u << 20; // bytes, over a whole loop

// Sanitizer builds keep freed memory, so the resident bound is not checked
// there; fewer rounds still show descriptors flat and records freed.
const int kRounds = kivo::testing::SanitizerAllocator() ? 100 : 1000;

EglWindowSystem& System() {
    return EglWindowSystem::Instance();
}

void ClearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Resident memory and open descriptors before and after a loop; the growth is
// printed so that a run shows the figures.
class Bounds {
public:
    Bounds(int rounds, const char* what) : rounds_(rounds), what_(what) {}
    void Start() {
        fds_ = OpenFileDescriptors();
        resident_ = ResidentBytes();
    }
    void Check() const {
        const std::size_t resident = ResidentBytes();
        const long long growth =
            static_cast<long long>(resident) - static_cast<long long>(resident_);
        std::printf("%d %s: resident memory grew by %.2f MB, open descriptors %zu -> %zu\n",
                    rounds_, what_, static_cast<double>(growth) / (1 << 20), fds_,
                    OpenFileDescriptors());
        EXPECT_EQ(OpenFileDescriptors(), fds_) << what_;
        if (!kivo::testing::SanitizerAllocator()) {
            EXPECT_LT(growth, static_cast<long long>(kResidentBound)) << what_;
        }
    }

private:
    int rounds_;
    const char* what_;
    std::size_t fds_ = 0;
    std::size_t resident_ = 0;
};

using Lifecycle = kivo::testing::X11DisplayTest;

TEST_F(Lifecycle, ForgetWindowFreesTheRecordsAndReleasesTheContextDrawingThere) {
    XEvent exposed{};
    const Window window = kivo::testing::MakeX11Window(display_, 32, &exposed);
    const NativeWindow handle = NativeWindow::X11(display_, window);
    EXPECT_FALSE(GL::ForgetWindow(handle)) << "nothing is held before the first call";

    ASSERT_NE(GL::Init(handle)[0], 0);
    ASSERT_EQ(System().X11Records(), 1u);
    EXPECT_TRUE(GL::ForgetWindow(handle));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(System().X11Records(), 0u);
    EXPECT_EQ(System().X11Surfaces(), 0u);
    EXPECT_EQ(System().LiveDeviceContexts(), 0u);
    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_FALSE(GL::ForgetWindow(handle));
    XDestroyWindow(display_, window);
}

TEST_F(Lifecycle, ForgettingAnotherWindowLeavesTheCurrentContextAlone) {
    XEvent exposed{};
    const Window drawn = kivo::testing::MakeX11Window(display_, 32, &exposed);
    const Window other = kivo::testing::MakeX11Window(display_, 32, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(display_, other))[0], 0);
    ASSERT_NE(GL::Init(NativeWindow::X11(display_, drawn))[0], 0);
    EXPECT_TRUE(GL::ForgetWindow(NativeWindow::X11(display_, other)));
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    ClearTo(0, 0, 1);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, drawn, 5, 5), 0x0000FFu);
}

TEST_F(Lifecycle, AThousandWindowsOpenedDrawnForgottenAndDestroyedStayBounded) {
    Bounds bounds(kRounds, "windows opened, drawn, forgotten and destroyed");
    for (int round = -20; round < kRounds; ++round) {
        if (round == 0) { // after a warm-up, so that lazily made state is in place
            bounds.Start();
        }
        const Window window = kivo::testing::MakeX11Window(display_, 64);
        XMapWindow(display_, window);
        const NativeWindow handle = NativeWindow::X11(display_, window);
        ASSERT_NE(GL::Init(handle)[0], 0) << GL::LastError();
        ClearTo(0, 1, 0);
        ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
        ASSERT_TRUE(GL::ForgetWindow(handle));
        XDestroyWindow(display_, window);
    }
    bounds.Check();
    EXPECT_EQ(System().X11Records(), 0u);
    EXPECT_EQ(System().LiveDeviceContexts(), 0u);
    EXPECT_EQ(System().Contexts(), 0u) << "each ForgetWindow deleted the window's context";
}

TEST_F(Lifecycle, WindowsDestroyedWithoutForgetWindowFreeTheirRecordsOnTheNextCall) {
    Bounds bounds(200, "windows destroyed without ForgetWindow");
    for (int round = -10; round < 200; ++round) {
        if (round == 0) {
            bounds.Start();
        }
        const Window window = kivo::testing::MakeX11Window(display_, 32);
        const NativeWindow handle = NativeWindow::X11(display_, window);
        ASSERT_NE(GL::Init(handle)[0], 0) << GL::LastError();
        ClearTo(1, 0, 0);
        ASSERT_TRUE(GL::SwapBuffers());
        XDestroyWindow(display_, window);
        XSync(display_, False);
        GL::SwapBuffers(); // answered later: the error shows once Xlib has read it
        XSync(display_, False);
        ASSERT_FALSE(GL::SwapBuffers());
        ASSERT_EQ(System().X11Records(), 0u);
    }
    bounds.Check();
    // The context of each destroyed window went with the swap that found it gone.
    EXPECT_EQ(System().Contexts(), 0u);
}

// A window found destroyed takes its context off the thread: the binding no
// longer counts that context current here, so it goes at once (no thread has it).
TEST_F(Lifecycle, AWindowFoundDestroyedTakesItsContextOffTheThread) {
    const Window window = kivo::testing::MakeX11Window(display_, 32);
    const NativeWindow handle = NativeWindow::X11(display_, window);
    ASSERT_NE(GL::Init(handle)[0], 0) << GL::LastError();
    ClearTo(0, 0, 1);
    ASSERT_TRUE(GL::SwapBuffers());
    XDestroyWindow(display_, window);
    XSync(display_, False);
    GL::MakeCurrent(handle); // answered later: the error shows once it has come in
    XSync(display_, False);

    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_TRUE(GL::LastError().find("does not exist") != std::string::npos) << GL::LastError();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(System().Contexts(), 0u) << "the context of the destroyed window is deleted";
    EXPECT_EQ(System().X11Records(), 0u);
    EXPECT_EQ(GL::MakeCurrent(handle), 0);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(LifecycleOffscreen, AThousandInitsDeleteTheContextsTheyReplace) {
    kivo::OffscreenWindow window(32, 32);
    const auto first = GL::Init(window.Handle());
    ASSERT_NE(first[1], 0);
    const EGLDisplay display = eglGetCurrentDisplay();
    // The second context is made before the first goes, so it cannot reuse the
    // first one's address: EGL no longer knows the first handle.
    ASSERT_NE(GL::Init(window.Handle())[1], 0);
    EGLint id = 0;
    EXPECT_EQ(eglQueryContext(display, reinterpret_cast<EGLContext>(first[1]), EGL_CONFIG_ID, &id),
              EGL_FALSE);
    Bounds bounds(kRounds, "Inits on an offscreen window");
    for (int round = -20; round < kRounds; ++round) {
        if (round == 0) {
            bounds.Start();
        }
        ASSERT_NE(GL::Init(window.Handle())[1], 0) << GL::LastError();
    }
    bounds.Check();
    EXPECT_EQ(System().Contexts(), 1u);
    ClearTo(1, 1, 0);
    EXPECT_TRUE(GL::SwapBuffers());
    GL::Shutdown();
}

// Each window its own context, each window destroyed while its context is
// current: the context goes once the next one is made current.
TEST(LifecycleOffscreen, AThousandWindowsWithContextsOfTheirOwnComeAndGoBounded) {
    Bounds bounds(kRounds, "offscreen windows, each with its own context");
    for (int round = -20; round < kRounds; ++round) {
        if (round == 0) {
            bounds.Start();
        }
        const kivo::OffscreenWindow window(16, 16);
        ASSERT_NE(GL::Init(window.Handle())[0], 0) << GL::LastError();
        ClearTo(0, 0, 1);
        ASSERT_TRUE(GL::SwapBuffers());
        ASSERT_LE(System().Contexts(), 2u);
    }
    bounds.Check();
    GL::Shutdown();
    EXPECT_EQ(System().Contexts(), 0u);
}

TEST(LifecycleOffscreen, AHundredThousandPaintEventsLeaveEverythingFlat) {
    kivo::OffscreenWindow window(16, 16);
    ASSERT_NE(GL::Init(window.Handle())[0], 0);
    ASSERT_NE(GL::MakeCurrent(kivo::PaintEventArgs(window.Handle())), 0);
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    const std::size_t live = System().LiveDeviceContexts();
    Bounds bounds(100000, "paint events on an offscreen window");
    bounds.Start();
    for (int i = 0; i < 100000; ++i) {
        ASSERT_NE(GL::MakeCurrent(kivo::PaintEventArgs(window.Handle())), 0) << "event " << i;
        ASSERT_TRUE(GL::SwapBuffers());
    }
    bounds.Check();
    EXPECT_EQ(System().LiveDeviceContexts(), live);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), surface) << "the window keeps its one surface";
    GL::Shutdown();
}

TEST(LifecycleOffscreen, ShutdownFreesEverythingAndInitWorksAgain) {
    kivo::OffscreenWindow window(32, 32);
    Bounds bounds(50, "rounds of Init, draw and Shutdown");
    for (int round = -5; round < 50; ++round) {
        if (round == 0) {
            bounds.Start();
        }
        ASSERT_NE(GL::Init(window.Handle())[0], 0) << GL::LastError();
        ASSERT_NE(GL::glUseProgram, nullptr);
        ClearTo(0, 1, 1);
        unsigned char pixel[4] = {};
        glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        ASSERT_EQ(pixel[1], 255);

        GL::Shutdown();
        ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
        ASSERT_EQ(GL::glUseProgram, nullptr);
        ASSERT_EQ(System().Contexts(), 0u);
        ASSERT_EQ(System().LiveDeviceContexts(), 0u);
        ASSERT_FALSE(GL::SwapBuffers());
    }
    bounds.Check();
}

TEST(LifecycleOffscreen, AnOffscreenWindowMayOutliveShutdown) {
    auto window = std::make_unique<kivo::OffscreenWindow>(8, 8);
    ASSERT_NE(GL::Init(window->Handle())[0], 0);
    GL::Shutdown();
    EXPECT_FALSE(GL::ForgetWindow(window->Handle())) << "Shutdown freed its surface";
    window.reset();
    kivo::OffscreenWindow next(8, 8);
    EXPECT_NE(GL::Init(next.Handle())[0], 0);
    GL::Shutdown();
}

// Closing a connection drops what kivo held on it, its EGL display included, so
// that a new connection (Xlib often gives it the same address) starts afresh.
TEST(LifecycleDisplays, ClosingADisplayDropsItsRecordsAndANewConnectionDraws) {
    const kivo::testing::PrivateXServer first;
    const kivo::testing::PrivateXServer second;
    ASSERT_FALSE(first.Name().empty()) << "Xvfb did not start";
    ASSERT_FALSE(second.Name().empty()) << "Xvfb did not start";

    Display* closed = XOpenDisplay(first.Name().c_str());
    ASSERT_NE(closed, nullptr);
    XEvent exposed{};
    const Window old = kivo::testing::MakeX11Window(closed, 32, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(closed, old))[0], 0) << GL::LastError();
    ClearTo(1, 0, 0);
    ASSERT_TRUE(GL::SwapBuffers());
    ASSERT_EQ(kivo::testing::PixelOnScreen(closed, old, 1, 1), 0xFF0000u);
    const void* closedAddress = closed;
    XCloseDisplay(closed);
    EXPECT_EQ(System().X11Connections(), 0u);
    EXPECT_EQ(System().X11Records(), 0u);
    EXPECT_EQ(System().Contexts(), 0u);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the context current on it went";
    EXPECT_FALSE(GL::SwapBuffers());

    Display* opened = XOpenDisplay(second.Name().c_str());
    ASSERT_NE(opened, nullptr);
    std::printf("the new connection %s the closed one's address\n",
                static_cast<const void*>(opened) == closedAddress ? "has" : "does not have");
    const Window window = kivo::testing::MakeX11Window(opened, 32, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(opened, window))[0], 0) << GL::LastError();
    ClearTo(0, 1, 0);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(kivo::testing::PixelOnScreen(opened, window, 20, 20), 0x00FF00u);
    GL::Shutdown();
    XCloseDisplay(opened);
}

TEST(LifecycleDisplays, ShutdownThenClosingTheDisplayIsSafe) {
    // A connection of the test's own keeps the X server from resetting (and
    // refusing connections for a moment) when the last other one closes.
    Display* keep = XOpenDisplay(nullptr);
    ASSERT_NE(keep, nullptr);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent exposed{};
    const Window window = kivo::testing::MakeX11Window(display, 16, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(display, window))[0], 0);
    GL::Shutdown();
    EXPECT_EQ(System().X11Connections(), 0u);
    XCloseDisplay(display);
    // A connection that kivo uses again after Shutdown.
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window again = kivo::testing::MakeX11Window(display, 16, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(display, again))[0], 0);
    GL::Shutdown();
    ASSERT_NE(GL::Init(NativeWindow::X11(display, again))[0], 0);
    XCloseDisplay(display);
    EXPECT_EQ(System().X11Connections(), 0u);
    XCloseDisplay(keep);
}

} // namespace
