// Window-system failures are results: bad and destroyed X11 windows fail the
// call (the process goes on), GL::LastError tells why, the application's own X
// error handler stays in place, and a machine without an EGL driver is a
// reported failure too. Real windows under Xvfb (the test command starts it).
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "context/egl/EglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/X11Windows.hpp"

using kivo::GL;
using kivo::NativeWindow;
using kivo::detail::EglWindowSystem;

namespace {

constexpr unsigned long kNoSuchWindow = 0xDEADBEEF;

::testing::AssertionResult Starts(const std::string& text, std::string_view start) {
    if (text.starts_with(start)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << '"' << text << "\" does not start with \"" << start << '"';
}

::testing::AssertionResult Contains(const std::string& text, std::string_view part) {
    if (text.find(part) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << '"' << text << "\" does not contain \"" << part << '"';
}

// Counts the X errors that reach the application's own handler.
std::atomic<int> applicationErrors{0};
int CountError(Display*, XErrorEvent*) {
    ++applicationErrors;
    return 0;
}

class X11Failures : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no X display: run the tests under xvfb-run (make test)";
    }
    void TearDown() override {
        GL::MakeCurrent();
        XCloseDisplay(display_);
    }
    NativeWindow Bad() const { return NativeWindow::X11(display_, kNoSuchWindow); }

    Display* display_ = nullptr;
};

TEST_F(X11Failures, ABadWindowIdFailsEveryCallAndTheProcessGoesOn) {
    const auto result = GL::Init(Bad());
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    EXPECT_TRUE(Starts(GL::LastError(), "GL::Init(): window 0xdeadbeef does not exist"));
    EXPECT_TRUE(Contains(GL::LastError(), "BadWindow"));
    EXPECT_TRUE(Contains(GL::LastError(), "X_GetWindowAttributes"));

    EXPECT_EQ(GL::MakeCurrent(Bad()), 0);
    EXPECT_TRUE(Starts(GL::LastError(), "GL::MakeCurrent(): "));
    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_TRUE(Starts(GL::LastError(), "GL::SwapBuffers(): "));
    EXPECT_EQ(GL::MakeCurrent(kivo::PaintEventArgs(Bad())), 0);
    // Nothing is kept for a window that does not exist.
    EXPECT_EQ(EglWindowSystem::Instance().X11Records(), 0u);
}

TEST_F(X11Failures, TheReportIsEmptyAfterASuccessAndNamesTheCauseAfterAFailure) {
    XEvent exposed{};
    const Window window = kivo::testing::MakeX11Window(display_, 32, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(display_, window))[0], 0);
    EXPECT_EQ(GL::LastError(), "");
    EXPECT_EQ(GL::MakeCurrent(Bad()), 0);
    EXPECT_NE(GL::LastError(), "");
    EXPECT_NE(GL::MakeCurrent(NativeWindow::X11(display_, window)), 0);
    EXPECT_EQ(GL::LastError(), "");
    EXPECT_EQ(GL::MakeCurrent(NativeWindow{}), 0);
    EXPECT_EQ(GL::LastError(), "GL::MakeCurrent(): the window handle names no window");
}

TEST_F(X11Failures, TheApplicationsErrorHandlerStaysAndGetsOnlyItsOwnErrors) {
    const auto previous = XSetErrorHandler(&CountError);
    applicationErrors = 0;
    EXPECT_EQ(GL::Init(Bad())[0], 0);
    EXPECT_EQ(applicationErrors, 0) << "kivo's own X errors went to the application";

    XWindowAttributes attributes{};
    EXPECT_EQ(XGetWindowAttributes(display_, kNoSuchWindow, &attributes), 0);
    XSync(display_, False);
    EXPECT_EQ(applicationErrors, 1);
    EXPECT_EQ(XSetErrorHandler(previous), &CountError);
}

// The handler is process-wide: while kivo traps errors of its own on one thread,
// another thread's errors on its own connection still reach the application.
TEST_F(X11Failures, ErrorsOfAnotherThreadStillReachTheApplication) {
    const auto previous = XSetErrorHandler(&CountError);
    applicationErrors = 0;
    constexpr int kRounds = 200;
    std::thread other([] {
        Display* own = XOpenDisplay(nullptr);
        ASSERT_NE(own, nullptr);
        for (int i = 0; i < kRounds; ++i) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(own, kNoSuchWindow, &attributes);
        }
        XSync(own, False);
        XCloseDisplay(own);
    });
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(GL::Init(Bad())[1], 0);
    }
    other.join();
    EXPECT_EQ(applicationErrors, kRounds);
    XSetErrorHandler(previous);
}

TEST_F(X11Failures, EachThreadHasItsOwnReport) {
    std::string failedThere;
    std::thread([&] {
        GL::Init(Bad());
        failedThere = GL::LastError();
    }).join();
    EXPECT_TRUE(Starts(failedThere, "GL::Init(): window 0xdeadbeef"));
    EXPECT_EQ(GL::LastError(), "");
}

// A frame on a window kivo holds waits for no reply. Xlib learns that the X
// server has handled every request sent only from a reply (or XSync): a round
// trip in a call leaves nothing unanswered behind it, which without one stays
// rare (kivo syncs once in a few hundred calls of a program that reads no events).
TEST_F(X11Failures, FramesOnAHeldWindowWaitForNoReplyFromTheXServer) {
    XEvent exposed{};
    const Window window = kivo::testing::MakeX11Window(display_, 32, &exposed);
    const NativeWindow handle = NativeWindow::X11(display_, window);
    ASSERT_NE(GL::Init(handle)[0], 0) << GL::LastError();
    ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
    constexpr int kFrames = 1000;
    int allAnswered = 0;
    const auto count = [&] {
        allAnswered += XLastKnownRequestProcessed(display_) + 1 == XNextRequest(display_) ? 1 : 0;
    };
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_NE(GL::MakeCurrent(handle), 0) << GL::LastError();
        count();
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
        count();
    }
    EXPECT_LE(allAnswered, 2 * kFrames / 50);
    XSync(display_, False);
    EXPECT_TRUE(GL::SwapBuffers()) << "a window that exists has no late error";
    EXPECT_EQ(GL::LastError(), "");
}

// While kivo waits for the answers to its requests its handler stays, passing
// the application's own errors on; kivo's late errors never reach the
// application, and once answered the application's handler is back.
TEST_F(X11Failures, LateErrorsAreKivosAndTheApplicationsErrorsStayItsOwn) {
    const auto previous = XSetErrorHandler(&CountError);
    applicationErrors = 0;
    XEvent exposed{};
    const Window window = kivo::testing::MakeX11Window(display_, 32, &exposed);
    const NativeWindow handle = NativeWindow::X11(display_, window);
    ASSERT_NE(GL::Init(handle)[0], 0) << GL::LastError();
    ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
    XWindowAttributes attributes{};
    EXPECT_EQ(XGetWindowAttributes(display_, kNoSuchWindow, &attributes), 0);
    EXPECT_EQ(applicationErrors, 1);

    XDestroyWindow(display_, window);
    GL::SwapBuffers(); // fails at the X server, which answers later
    XSync(display_, False);
    EXPECT_EQ(applicationErrors, 1) << "kivo's late X error went to the application";
    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_TRUE(Contains(GL::LastError(), "does not exist")) << GL::LastError();
    EXPECT_TRUE(Contains(GL::LastError(), "BadDrawable")) << GL::LastError();
    EXPECT_EQ(XSetErrorHandler(previous), &CountError);
}

TEST_F(X11Failures, AWindowDestroyedWithoutForgetWindowFailsSafelyAndLosesItsRecords) {
    XEvent exposed{};
    const Window window = kivo::testing::MakeX11Window(display_, 32, &exposed);
    const NativeWindow handle = NativeWindow::X11(display_, window);
    ASSERT_NE(GL::Init(handle)[0], 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(GL::SwapBuffers());
    auto& system = EglWindowSystem::Instance();
    ASSERT_EQ(system.X11Records(), 1u);

    // Destroyed while its device context is current. A swap makes no round
    // trip: the X server's BadWindow for it shows at the window's next call once
    // Xlib has read it (here XSync; in a program, its event loop).
    XDestroyWindow(display_, window);
    XSync(display_, False);
    GL::SwapBuffers();
    XSync(display_, False);
    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_TRUE(Starts(GL::LastError(), "GL::SwapBuffers(): window 0x"));
    EXPECT_TRUE(Contains(GL::LastError(), "does not exist"));
    EXPECT_EQ(system.X11Records(), 0u);
    EXPECT_EQ(system.X11Surfaces(), 0u);
    EXPECT_EQ(GL::MakeCurrent(handle), 0);
    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_EQ(system.X11Records(), 0u);
    EXPECT_EQ(system.LiveDeviceContexts(), 0u);
    EXPECT_TRUE(GL::MakeCurrent());

    // The program goes on with a new window.
    const Window next = kivo::testing::MakeX11Window(display_, 32, &exposed);
    ASSERT_NE(GL::Init(NativeWindow::X11(display_, next))[0], 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, next, 4, 4), 0xFF0000u);
}

// Run as a child of NoEglDriver below, with Mesa looking for drivers where there are none.
TEST(NoEglDriverChild, InitFailsWithAReasonAndReadPixelsRefuses) {
    if (std::getenv("KIVO_TEST_NO_EGL_DRIVER") == nullptr) {
        GTEST_SKIP() << "runs as a child of NoEglDriver.IsAReportedFailure";
    }
    kivo::OffscreenWindow window(16, 16);
    const auto result = GL::Init(window.Handle());
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    EXPECT_TRUE(Starts(GL::LastError(), "GL::Init(): no EGL driver for the surfaceless platform"));
    EXPECT_THROW(kivo::KIVO::ReadPixels(0, 0, 16, 16), std::logic_error);
}

TEST(NoEglDriver, IsAReportedFailure) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Mesa looks for its drivers when EGL is first used, in the new program.
        setenv("KIVO_TEST_NO_EGL_DRIVER", "1", 1);
        setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
        setenv("EGL_LOG_LEVEL", "fatal", 1);
        execl("/proc/self/exe", "child",
              "--gtest_filter=NoEglDriverChild.InitFailsWithAReasonAndReadPixelsRefuses",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
