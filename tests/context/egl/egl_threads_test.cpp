// Threads: each thread binds a context of its own to a window of its own. The
// handles are per thread, the window system's records are locked, and the
// entry-point table, process-wide, is shared safely by contexts of one driver.
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <array>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "context/egl/EglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "support/X11Windows.hpp"

using kivo::GL;

namespace {

struct Colour {
    float r, g, b;
    unsigned char bytes[3];
};
constexpr std::array<Colour, 4> kColours = {{
    {1, 0, 0, {255, 0, 0}},
    {0, 1, 0, {0, 255, 0}},
    {0, 0, 1, {0, 0, 255}},
    {1, 1, 0, {255, 255, 0}},
}};

// What one thread saw go wrong: empty when nothing did.
using Problems = std::array<std::string, kColours.size()>;

void ExpectNone(const Problems& problems) {
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i], "") << "thread " << i;
    }
}

TEST(Threads, FourThreadsEachDrawTheirOwnColourInTheirOwnWindow) {
    constexpr int kFrames = 1000;
    Problems problems;
    std::barrier start(static_cast<std::ptrdiff_t>(kColours.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kColours.size(); ++t) {
        threads.emplace_back([&, t] {
            const Colour& own = kColours[t];
            kivo::OffscreenWindow window(16, 16);
            start.arrive_and_wait();
            const auto init = GL::Init(window.Handle());
            if (init[0] == 0 || init[1] == 0) {
                problems[t] = "Init failed: " + GL::LastError();
                return;
            }
            int wrong = 0;
            for (int frame = 0; frame < kFrames; ++frame) {
                GL::UseProgram(0); // through the shared entry-point table
                glClearColor(own.r, own.g, own.b, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                if (!GL::SwapBuffers()) {
                    problems[t] = "SwapBuffers failed: " + GL::LastError();
                    return;
                }
                unsigned char pixel[4] = {};
                glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                wrong +=
                    pixel[0] != own.bytes[0] || pixel[1] != own.bytes[1] || pixel[2] != own.bytes[2]
                        ? 1
                        : 0;
            }
            if (wrong != 0) {
                problems[t] = std::to_string(wrong) + " frames read back another colour";
            } else if (eglGetCurrentContext() != reinterpret_cast<EGLContext>(init[1])) {
                problems[t] = "another thread's context is current here";
            }
            GL::MakeCurrent();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ExpectNone(problems);
}

// Paint events of their own windows, on several threads at once: device
// contexts are made and given back concurrently.
TEST(Threads, PaintEventsOnSeveralThreadsKeepTheRecordsWhole) {
    constexpr int kEvents = 2000;
    Problems problems;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kColours.size(); ++t) {
        threads.emplace_back([&, t] {
            kivo::OffscreenWindow window(8, 8);
            if (GL::Init(window.Handle())[0] == 0) {
                problems[t] = "Init failed: " + GL::LastError();
                return;
            }
            for (int i = 0; i < kEvents; ++i) {
                const kivo::PaintEventArgs e(window.Handle());
                if (GL::MakeCurrent(e) != e.Graphics.GetHdc() || !GL::SwapBuffers()) {
                    problems[t] = "event " + std::to_string(i) + ": " + GL::LastError();
                    return;
                }
            }
            GL::MakeCurrent();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ExpectNone(problems);
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().LiveDeviceContexts(), 0u);
}

// X11 windows on connections of their own, one per thread, shown on the screen.
TEST(Threads, TwoThreadsPresentInTheirOwnX11Windows) {
    Problems problems;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            const Colour& own = kColours[t];
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr) {
                problems[t] = "no X display: run the tests under xvfb-run (make test)";
                return;
            }
            XEvent exposed{};
            const Window window = kivo::testing::MakeX11Window(display, 32, &exposed);
            const kivo::NativeWindow handle = kivo::NativeWindow::X11(display, window);
            if (GL::Init(handle)[0] == 0) {
                problems[t] = "Init failed: " + GL::LastError();
            }
            for (int frame = 0; frame < 50 && problems[t].empty(); ++frame) {
                glClearColor(own.r, own.g, own.b, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                if (!GL::SwapBuffers()) {
                    problems[t] = "SwapBuffers failed: " + GL::LastError();
                }
            }
            const unsigned long shown = kivo::testing::PixelOnScreen(display, window, 9, 9);
            const unsigned long wanted =
                static_cast<unsigned long>(own.bytes[0]) << 16 | own.bytes[1] << 8 | own.bytes[2];
            if (problems[t].empty() && shown != wanted) {
                problems[t] = "the window shows another colour";
            }
            GL::ForgetWindow(handle);
            XCloseDisplay(display);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ExpectNone(problems);
}

} // namespace
