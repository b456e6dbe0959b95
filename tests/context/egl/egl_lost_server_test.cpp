// A program that survives its X server going away: with an I/O error exit
// handler that returns (XSetIOErrorExitHandler, libX11 1.7 and later), kivo's
// calls on the lost display fail with the reason, nothing hangs, and offscreen
// contexts keep drawing.
// The test kills its private Xvfb mid-run.
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <string>

#include "context/egl/EglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "support/X11Windows.hpp"

using kivo::GL;
using kivo::NativeWindow;

namespace {

std::atomic<int> lostConnections{0};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

unsigned char GreenAt(int x, int y) {
    unsigned char pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[1];
}

TEST(LostXServer, CallsOnTheLostDisplayFailWithTheReasonAndOffscreenContextsDrawOn) {
    auto server = std::make_unique<kivo::testing::PrivateXServer>();
    ASSERT_FALSE(server->Name().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(server->Name().c_str());
    ASSERT_NE(display, nullptr);
    // The program's way to survive: the I/O error handler says nothing, the
    // exit handler returns instead of ending the process.
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        display, [](Display*, void*) { ++lostConnections; }, nullptr);

    XEvent exposed{};
    const NativeWindow window =
        NativeWindow::X11(display, kivo::testing::MakeX11Window(display, 32, &exposed));
    ASSERT_NE(GL::Init(window)[0], 0) << GL::LastError();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(GL::SwapBuffers());
    kivo::OffscreenWindow offscreen(16, 16);
    ASSERT_NE(GL::Init(offscreen.Handle())[0], 0) << GL::LastError();

    server.reset(); // the X server goes away

    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(GL::MakeCurrent(window), 0);
        EXPECT_TRUE(Contains(GL::LastError(), "the connection to the X server was lost"))
            << GL::LastError();
    }
    EXPECT_EQ(GL::Init(window)[1], 0);
    EXPECT_TRUE(Contains(GL::LastError(), "the connection to the X server was lost"))
        << GL::LastError();
    EXPECT_EQ(lostConnections.load(), 1) << "Xlib met the loss once; kivo asked no more of it";

    // Offscreen contexts, made before or after, draw on.
    ASSERT_NE(GL::MakeCurrent(offscreen.Handle()), 0) << GL::LastError();
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(GreenAt(8, 8), 255);
    kivo::OffscreenWindow later(8, 8);
    EXPECT_NE(GL::Init(later.Handle())[0], 0) << GL::LastError();

    // Closing the lost connection frees what kivo held for it.
    XCloseDisplay(display);
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().X11Connections(), 0u);
    EXPECT_NE(GL::MakeCurrent(offscreen.Handle()), 0) << GL::LastError();
    GL::Shutdown();
}

} // namespace
