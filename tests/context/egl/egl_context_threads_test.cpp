// Contexts across threads: a context moves from one thread to another, is
// refused while another thread has it, shares objects with a loader thread's
// context, and one thread's Init never changes what another thread's calls reach.
// gtest goes first: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "kivo/GL.hpp"
#include "support/X11DisplayTest.hpp"
#include "support/X11Windows.hpp"

using kivo::ContextOptions;
using kivo::GL;
using kivo::NativeWindow;
using kivo::Profile;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void Clear(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Gives the tests below one X11 window on the base fixture's connection. No test has a context at
// the start: each makes its own with GL::Init, so it alone decides which thread holds it.
class ContextThreads : public kivo::testing::X11DisplayTest {
protected:
    void SetUp() override {
        X11DisplayTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function. Without this check the
        // code below would go on to make a window on a connection that may not be open.
        if (HasFatalFailure()) {
            return;
        }
        XEvent exposed{};
        window_ = NativeWindow::X11(display_, kivo::testing::MakeX11Window(display_, 32, &exposed));
    }

    NativeWindow window_;
};

TEST_F(ContextThreads, AContextReleasedOnOneThreadDrawsAndPresentsOnAnother) {
    // Init gives a pair: [0] is the device context, [1] the context, both as integers, with 0 for
    // failure.
    const auto init = GL::Init(window_);
    ASSERT_NE(init[0], 0) << GL::LastError();
    Clear(1, 0, 0);
    // MakeCurrent without arguments releases. EGL lets a context be current on one thread at a
    // time, so the other thread could not take it before this.
    ASSERT_TRUE(GL::MakeCurrent());

    // Written by the other thread and read here after join, which orders the two accesses. No lock
    // is needed as long as nothing reads it before the join.
    std::string problem;
    std::thread other([&] {
        const std::intptr_t hdc = GL::MakeCurrent(window_);
        if (hdc == 0) {
            problem = "MakeCurrent failed: " + GL::LastError();
            return;
        }
        // Compares with the context Init made, so the test fails if MakeCurrent on a new thread
        // quietly made a second context for the window.
        if (eglGetCurrentContext() != reinterpret_cast<EGLContext>(init[1])) {
            problem = "another context is current";
        }
        Clear(0, 1, 0);
        if (!GL::SwapBuffers()) {
            problem = "SwapBuffers failed: " + GL::LastError();
        }
        // Releases before the thread ends, so that the MakeCurrent further down finds the context
        // free.
        GL::MakeCurrent();
    });
    other.join();
    EXPECT_EQ(problem, "");
    // Green can come only from the other thread: the red clear above was drawn but not swapped
    // before the context moved.
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, window_.window(), 4, 4), 0x00ff00ul);
    // And back on this thread.
    ASSERT_NE(GL::MakeCurrent(window_), 0) << GL::LastError();
    // A third colour, so that the green frame left on the screen cannot pass for this one.
    Clear(0, 0, 1);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, window_.window(), 4, 4), 0x0000fful);
}

TEST_F(ContextThreads, AContextCurrentOnAnotherThreadIsRefusedWithAReason) {
    ASSERT_NE(GL::Init(window_)[0], 0) << GL::LastError();
    // The start values are the opposite of what is expected (-1 for 0, true for false), so a
    // thread that failed to write them would fail the test.
    std::intptr_t result = -1;
    std::string why;
    bool swapped = true;
    std::thread other([&] {
        result = GL::MakeCurrent(window_);
        // The report belongs to the calling thread and tells about its latest call. It has to be
        // copied here, before the SwapBuffers below replaces it and before the thread ends.
        why = GL::LastError();
        swapped = GL::SwapBuffers();
    });
    other.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Contains(why, "is current on another thread")) << why;
    EXPECT_FALSE(swapped);
    // Still current and drawing here.
    Clear(1, 1, 0);
    EXPECT_TRUE(GL::SwapBuffers()) << GL::LastError();
}

TEST_F(ContextThreads, SwapBuffersAfterReleasePresentsThroughTheStoredDeviceContext) {
    ASSERT_NE(GL::Init(window_)[0], 0) << GL::LastError();
    Clear(1, 0, 1);
    ASSERT_TRUE(GL::MakeCurrent());
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // No context is current now, so the swap has to find both the window and its context from what
    // the earlier Init left behind. The magenta pixel below shows that the frame drawn before the
    // release is the one presented.
    EXPECT_TRUE(GL::SwapBuffers()) << GL::LastError();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the release holds after the swap";
    EXPECT_EQ(kivo::testing::PixelOnScreen(display_, window_.window(), 4, 4), 0xff00fful);

    // While another thread has the context, the swap here is refused.
    std::atomic<int> step{0};
    // The two threads take turns through step: 0 at the start, 1 once the other thread has made
    // its MakeCurrent call, 2 once this thread has tried its swap.
    std::thread other([&] {
        GL::MakeCurrent(window_);
        step = 1;
        // Keeps the context current over there until the swap here has been tried. Without the
        // wait the thread could release it first, and the swap would have no reason to fail.
        while (step.load() != 2) {
            std::this_thread::yield();
        }
        GL::MakeCurrent();
    });
    while (step.load() != 1) {
        std::this_thread::yield();
    }
    // These checks are EXPECT, not ASSERT: a return before step becomes 2 would leave the other
    // thread spinning and destroy a joinable std::thread, which ends the process.
    EXPECT_FALSE(GL::SwapBuffers());
    EXPECT_TRUE(Contains(GL::LastError(), "current on another thread")) << GL::LastError();
    step = 2;
    other.join();
}

TEST_F(ContextThreads, ATextureUploadedOnALoaderThreadsSharedContextIsDrawnHere) {
    const auto main = GL::Init(window_);
    ASSERT_NE(main[0], 0) << GL::LastError();
    std::uint32_t texture = 0;
    std::string problem;
    // The loader's context draws into a small window of its own on the same
    // connection (EGL shares within one display).
    const NativeWindow scratch =
        NativeWindow::X11(display_, kivo::testing::MakeX11Window(display_, 8));
    std::thread loader([&] {
        ContextOptions options;
        // The share is named by the context's integer from Init, not by its window or device
        // context. The main context stays current on its own thread meanwhile.
        options.shareWith = main[1];
        if (GL::Init(scratch, options)[1] == 0) {
            problem = "Init with shareWith failed: " + GL::LastError();
            return;
        }
        // Red, green and blue differ, so a swapped channel order would show in the bytes read back
        // below.
        const unsigned char texel[4] = {0, 128, 255, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // Sharing does not order commands between contexts. The upload has to be complete before
        // the other context uses the texture, so this comes before the release and the join.
        glFinish();
        GL::MakeCurrent();
    });
    loader.join();
    ASSERT_EQ(problem, "");
    ASSERT_NE(GL::MakeCurrent(window_), 0) << GL::LastError();
    // The name came from the other context, so it is a texture here only if the two share objects.
    // A name still 0 fails as well.
    ASSERT_TRUE(glIsTexture(texture));
    unsigned char read[4] = {};
    // Bindings belong to a context, not to the share group, so the loader's glBindTexture has no
    // effect here and the texture is bound again.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(read[1], 128);
    EXPECT_EQ(read[2], 255);
}

TEST_F(ContextThreads, AShareThatCannotBeMadeIsRefusedWithAReason) {
    const auto main = GL::Init(window_);
    ASSERT_NE(main[1], 0) << GL::LastError();
    kivo::OffscreenWindow offscreen(8, 8);
    ContextOptions options;
    struct Case {
        std::intptr_t share;
        const char* why;
    };
    // No such context; a context of another EGL display (the X11 one, for a headless window).
    for (const Case& c : {Case{12345, "is no live context"}, Case{main[1], "another display"}}) {
        options.shareWith = c.share;
        // Both results are 0 on a refusal: Init does not fall back to a context that shares
        // nothing.
        EXPECT_EQ(GL::Init(offscreen.Handle(), options), (std::array<std::intptr_t, 2>{0, 0}));
        EXPECT_TRUE(Contains(GL::LastError(), c.why)) << GL::LastError();
    }
}

TEST(ContextThreadsHeadless, AThreadThatEndsWithItsContextCurrentLetsItGo) {
    kivo::OffscreenWindow window(8, 8);
    std::intptr_t context = 0;
    // The lambda does not release, so the context is still current when the thread ends. Joining
    // in the same statement makes sure the thread is gone and context is written before the next
    // line.
    std::thread([&] { context = GL::Init(window.Handle())[1]; }).join();
    ASSERT_NE(context, 0);
    ASSERT_NE(GL::MakeCurrent(window.Handle()), 0) << GL::LastError();
    EXPECT_EQ(eglGetCurrentContext(), reinterpret_cast<EGLContext>(context));
    GL::Shutdown();
}

// A compatibility context draws on one thread while another thread makes core
// contexts again and again: the first thread's calls keep reaching what its own
// context offers.
TEST(ContextThreadsHeadless, AnInitOnAnotherThreadNeverChangesWhatThisThreadsCallsReach) {
    kivo::OffscreenWindow window(8, 8);
    ASSERT_NE(GL::Init(window.Handle())[0], 0) << GL::LastError();
    ASSERT_EQ(GL::Version().profile, Profile::Compatibility);
    std::atomic<bool> done{false};
    std::string problem;
    std::thread other([&] {
        // A window of its own, so that the two threads share no window and what the test sees can
        // come only from state common to all threads.
        kivo::OffscreenWindow own(8, 8);
        ContextOptions core;
        core.major = 3;
        core.minor = 3;
        core.profile = Profile::Core;
        for (int i = 0; i < 40 && problem.empty(); ++i) {
            if (GL::Init(own.Handle(), core)[0] == 0) {
                problem = "core Init failed: " + GL::LastError();
            }
            try {
                // This call has to throw: glWindowPos2f is not part of a core profile. Reaching
                // the next line means the call went through to a function that this thread's
                // context does not offer.
                GL::WindowPos2f(0, 0);
                problem = "a core context reached WindowPos2f";
            } catch (const kivo::MissingEntryPoint&) {
            }
        }
        GL::MakeCurrent();
        // The loop below ends on this flag alone, so it is set after a failure too: a problem ends
        // the for loop and still leads here.
        done = true;
    });
    long throws = 0;
    long calls = 0;
    while (!done.load()) {
        try {
            // A function the compatibility context offers and the core one lacks. If the other
            // thread's Init replaced what this thread calls, the entry would be missing here and
            // the call would throw.
            GL::WindowPos2f(1, 1);
            GL::GenerateMipmap(GL::TEXTURE_2D);
        } catch (const kivo::MissingEntryPoint&) {
            ++throws;
        }
        ++calls;
    }
    other.join();
    EXPECT_EQ(problem, "");
    EXPECT_EQ(throws, 0) << "of " << calls << " calls";
}

} // namespace
