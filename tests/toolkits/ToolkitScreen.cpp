// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include "toolkits/ToolkitScreen.hpp"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "kivo/GL.hpp"

namespace kivo::testing {

ToolkitScreen::ToolkitScreen() {
    if (server_.Name().empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    setenv("DISPLAY", server_.Name().c_str(), 1);
    // The X11 backends of the toolkits, whatever the session around the tests has.
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    display_ = XOpenDisplay(server_.Name().c_str());
    kivo_ = display_;
    if (display_ == nullptr) {
        problem_ = "no connection to " + server_.Name();
    }
}

ToolkitScreen::~ToolkitScreen() {
    if (drawn_ != 0) {
        // A step failed: kivo may still hold the window (only a pointer
        // comparison, should the toolkit's connection be closed already).
        GL::ForgetWindow(NativeWindow::X11(kivo_, drawn_));
    }
    GL::Shutdown();
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

bool ToolkitScreen::WaitFor(unsigned long window, int width, int height,
                            const std::function<void()>& pump) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        pump();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.width == width &&
            attributes.height == height) {
            // Let the toolkit handle what the change brought (expose, configure) first.
            for (int i = 0; i < 5; ++i) {
                pump();
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ToolkitScreen::WaitUntilGone(unsigned long window, const std::function<void()>& pump) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        pump();
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0) {
            return false;
        }
        bool listed = false;
        for (unsigned int i = 0; i < count; ++i) {
            listed = listed || children[i] == window;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (!listed) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ToolkitScreen::DrawAndExpect(unsigned long window, int width, int height, unsigned long rgb) {
    const NativeWindow handle = NativeWindow::X11(kivo_, window);
    if (drawn_ == 0) {
        const auto init = GL::Init(handle);
        ASSERT_NE(init[0], 0) << GL::LastError();
        drawn_ = window;
        // Which visuals met: the toolkit's (often one its GLX chose) and the config's.
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        EGLint configVisual = 0;
        EGLint config = 0;
        eglQueryContext(eglGetCurrentDisplay(), eglGetCurrentContext(), EGL_CONFIG_ID, &config);
        const EGLint wanted[] = {EGL_CONFIG_ID, config, EGL_NONE};
        EGLConfig chosen = nullptr;
        EGLint count = 0;
        eglChooseConfig(eglGetCurrentDisplay(), wanted, &chosen, 1, &count);
        eglGetConfigAttrib(eglGetCurrentDisplay(), chosen, EGL_NATIVE_VISUAL_ID, &configVisual);
        std::printf("window visual 0x%lx, EGL config %d of visual 0x%x\n",
                    XVisualIDFromVisual(attributes.visual), config, configVisual);
    } else {
        ASSERT_NE(GL::MakeCurrent(handle), 0) << GL::LastError();
    }
    glViewport(0, 0, width, height);
    glClearColor(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                 static_cast<float>(rgb & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();
    if (kivo_ != display_) {
        XSync(kivo_, False);
    }
    EXPECT_EQ(PixelOnScreen(display_, window, width / 2, height / 2), rgb) << "centre";
    EXPECT_EQ(PixelOnScreen(display_, window, width - 1, height - 1), rgb) << "far corner";
}

void ToolkitScreen::DrawFollowingAResize(unsigned long window, const std::function<void()>& pump,
                                         const std::function<void()>& resize, unsigned long first,
                                         unsigned long second) {
    ASSERT_TRUE(WaitFor(window, kWidth, kHeight, pump));
    DrawAndExpect(window, kWidth, kHeight, first);

    resize();
    ASSERT_TRUE(WaitFor(window, kResizedWidth, kResizedHeight, pump));
    DrawAndExpect(window, kResizedWidth, kResizedHeight, second);

    EXPECT_TRUE(GL::ForgetWindow(NativeWindow::X11(kivo_, window)));
    drawn_ = 0;
}

} // namespace kivo::testing
