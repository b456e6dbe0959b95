// Several windows at once: each Init gives its window a context of its own, a
// window without one draws with the thread's context, and each window shows
// its own picture on the X server. Real windows under Xvfb.
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "context/egl/EglWindowSystem.hpp"
#include "kivo/GL.hpp"
#include "support/X11DisplayTest.hpp"
#include "support/X11Windows.hpp"

using kivo::GL;
using kivo::NativeWindow;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Hex(std::uintptr_t value) {
    char text[2 + 16 + 1] = {};
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// A 1 x 1 RGBA texture of `rgb` (0xRRGGBB) in the current context.
std::uint32_t SolidTexture(unsigned long rgb) {
    const unsigned char texel[4] = {static_cast<unsigned char>(rgb >> 16),
                                    static_cast<unsigned char>(rgb >> 8),
                                    static_cast<unsigned char>(rgb), 255};
    std::uint32_t name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    return name;
}

// Fills the viewport with `texture` (fixed-function, compatibility context).
void DrawTexture(std::uint32_t texture) {
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

unsigned long PixelRead(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (static_cast<unsigned long>(p[0]) << 16) | (static_cast<unsigned long>(p[1]) << 8) |
           p[2];
}

class SeveralWindows : public kivo::testing::X11DisplayTest {
protected:
    NativeWindow NewWindow() {
        XEvent exposed{};
        return NativeWindow::X11(display_, kivo::testing::MakeX11Window(display_, 32, &exposed));
    }
};

TEST_F(SeveralWindows, TwoX11WindowsAndAnOffscreenOneEachKeepTheirContextTextureAndPicture) {
    const std::array<unsigned long, 3> colours = {0xff0000, 0x00ff00, 0x0000ff};
    const NativeWindow first = NewWindow();
    const NativeWindow second = NewWindow();
    kivo::OffscreenWindow offscreen(32, 32);
    const std::array<NativeWindow, 3> windows = {first, second, offscreen.Handle()};
    std::array<std::intptr_t, 3> contexts{};
    std::array<std::uint32_t, 3> textures{};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto init = GL::Init(windows[i]);
        ASSERT_NE(init[0], 0) << GL::LastError();
        contexts[i] = init[1];
        textures[i] = SolidTexture(colours[i]);
    }
    EXPECT_NE(contexts[0], contexts[1]);
    EXPECT_NE(contexts[1], contexts[2]);
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().Contexts(), 3u)
        << "an Init on another window keeps the earlier contexts";

    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            ASSERT_NE(GL::MakeCurrent(windows[i]), 0) << GL::LastError();
            ASSERT_TRUE(glIsTexture(textures[i])) << "the texture of context " << i << " survives";
            DrawTexture(textures[i]);
            EXPECT_EQ(PixelRead(16, 16), colours[i]);
            ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
        }
    }
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, first.window(), 16, 16), colours[0]);
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, second.window(), 16, 16), colours[1]);

    // Forgetting one window deletes its context only.
    EXPECT_TRUE(GL::ForgetWindow(second));
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().Contexts(), 2u);
    ASSERT_NE(GL::MakeCurrent(first), 0) << GL::LastError();
    EXPECT_TRUE(glIsTexture(textures[0]));
}

TEST_F(SeveralWindows, AWindowWithoutAContextDrawsWithTheThreadsContext) {
    const NativeWindow owner = NewWindow();
    const NativeWindow borrower = NewWindow();
    const auto init = GL::Init(owner);
    ASSERT_NE(init[0], 0) << GL::LastError();
    const std::uint32_t texture = SolidTexture(0xffff00);

    ASSERT_NE(GL::MakeCurrent(borrower), 0) << GL::LastError();
    DrawTexture(texture); // the same context: its texture
    ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, borrower.window(), 5, 5), 0xffff00ul);
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().Contexts(), 1u);
}

TEST_F(SeveralWindows, MakeCurrentWithNoContextToMakeCurrentFailsWithAReason) {
    const NativeWindow window = NewWindow();
    // Before any Init.
    EXPECT_EQ(GL::MakeCurrent(window), 0);
    EXPECT_TRUE(Contains(GL::LastError(), "GL::MakeCurrent(): no context to make current"))
        << GL::LastError();
    // After Shutdown.
    ASSERT_NE(GL::Init(window)[0], 0) << GL::LastError();
    GL::Shutdown();
    EXPECT_EQ(GL::MakeCurrent(window), 0);
    EXPECT_TRUE(Contains(GL::LastError(), "no context to make current")) << GL::LastError();
    EXPECT_EQ(GL::MakeCurrent(kivo::PaintEventArgs(window)), 0);
}

// The thread's context lives on another display (the offscreen one): a window
// without a context of its own is refused before it takes that context's
// format, which names a config of the other display, so it can still get a
// context of its own.
TEST_F(SeveralWindows, AnotherDisplaysContextIsRefusedBeforeTheWindowTakesItsFormat) {
    kivo::OffscreenWindow offscreen(16, 16);
    const auto offscreenInit = GL::Init(offscreen.Handle());
    ASSERT_NE(offscreenInit[0], 0) << GL::LastError();
    const NativeWindow window = NewWindow();

    EXPECT_EQ(GL::MakeCurrent(window), 0);
    const std::string why = GL::LastError();
    EXPECT_TRUE(Contains(why, "GL::MakeCurrent(): rendering context " +
                                  Hex(static_cast<std::uintptr_t>(offscreenInit[1])) +
                                  " belongs to another display than window " +
                                  Hex(window.window())))
        << why;
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().X11Surfaces(), 0u)
        << "no surface was made with the other display's format";

    ASSERT_NE(GL::Init(window)[0], 0) << GL::LastError();
    const std::uint32_t texture = SolidTexture(0x00ffff);
    DrawTexture(texture);
    ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, window.window(), 5, 5), 0x00fffful);
}

// A window of a visual no config draws into: a 32-bit one with alpha.
TEST_F(SeveralWindows, AWindowOfAVisualKivoCannotDrawIntoIsRefusedNamingTheVisual) {
    XVisualInfo argb{};
    if (XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &argb) == 0) {
        GTEST_SKIP() << "no 32-bit visual on this X server";
    }
    XSetWindowAttributes attributes{};
    attributes.colormap =
        XCreateColormap(display_, DefaultRootWindow(display_), argb.visual, AllocNone);
    const Window window =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, argb.depth,
                      InputOutput, argb.visual, CWColormap | CWBorderPixel, &attributes);
    const NativeWindow handle = NativeWindow::X11(display_, window);

    EXPECT_EQ(GL::Init(handle), (std::array<std::intptr_t, 2>{0, 0}));
    const std::string why = GL::LastError();
    EXPECT_TRUE(Contains(why, "(TrueColor, depth 32), which no EGL config draws into")) << why;
    EXPECT_TRUE(Contains(why, "kivo draws into windows of visual 0x")) << why;

    // Nor does the thread's context, made for another window.
    ASSERT_NE(GL::Init(NewWindow())[0], 0) << GL::LastError();
    EXPECT_EQ(GL::MakeCurrent(handle), 0);
    EXPECT_TRUE(Contains(GL::LastError(), "does not draw into")) << GL::LastError();
    GL::ForgetWindow(handle);
    XDestroyWindow(display_, window);
    XFreeColormap(display_, attributes.colormap);
}

TEST_F(SeveralWindows, InitAgainOnTheSameWindowReplacesOnlyThatWindowsContext) {
    const NativeWindow a = NewWindow();
    const NativeWindow b = NewWindow();
    const auto first = GL::Init(a);
    const auto other = GL::Init(b);
    const auto again = GL::Init(a);
    ASSERT_NE(again[0], 0) << GL::LastError();
    EXPECT_NE(again[1], first[1]);
    EXPECT_EQ(kivo::detail::EglWindowSystem::Instance().Contexts(), 2u);
    ASSERT_NE(GL::MakeCurrent(b), 0) << GL::LastError();
    // b's context is still the one its Init made.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(eglGetCurrentContext()), other[1]);
}

} // namespace
