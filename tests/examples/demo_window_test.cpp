// The demo's --window run on a real X server (the test command runs Xvfb): it draws the
// same picture as the headless run, follows a resize, and quits cleanly on Esc and on
// the window manager's close request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"
#include "ImageCompare.hpp"

// Xlib last: its macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace kivo::testing {
namespace {

// A window run and a headless run of the same frames draw the same pixels on llvmpipe.
constexpr int kChannelTolerance = 8;
constexpr double kDifferingShare = 0.002;
// The on-screen frame against the committed headless picture: the headless test's bounds.
constexpr int kGoldenChannelTolerance = 24;
constexpr double kGoldenDifferingShare = 0.01;

const std::regex kSummary(R"(kivo_demo: (\d+) frames at (\d+)x(\d+), mean)");

// Tests beside this one create and destroy windows all the time: a top-level window
// found by XQueryTree may be gone by the next request. Such errors are not failures.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class DemoWindow : public ::testing::Test {
public:
    void SetUp() override {
        KIVO_REQUIRE_PROGRAM(kDemo);
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no X display; the test command runs these under Xvfb";
        }
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "cannot open " << display;
        previousHandler_ = XSetErrorHandler(&IgnoreXError);
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
            XSetErrorHandler(previousHandler_);
        }
    }

    // The top-level window whose _NET_WM_PID is `pid`, once it is mapped; waits up to 30 s.
    Window FindWindowOf(pid_t pid) {
        const Atom wmPid = XInternAtom(display_, "_NET_WM_PID", False);
        for (int attempt = 0; attempt < 3000; ++attempt) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
            Window found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* value = nullptr;
                if (XGetWindowProperty(display_, children[i], wmPid, 0, 1, False, XA_CARDINAL,
                                       &type, &format, &items, &after, &value) == Success &&
                    value != nullptr) {
                    if (items == 1 && *reinterpret_cast<unsigned long*>(value) ==
                                          static_cast<unsigned long>(pid)) {
                        found = children[i];
                    }
                    XFree(value);
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            XWindowAttributes attributes{};
            if (found != 0 && XGetWindowAttributes(display_, found, &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    void SendEscape(Window window) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display_;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display_);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display_, XK_Escape);
        XSendEvent(display_, window, False, 0, &event);
        XFlush(display_);
    }

    void SendCloseRequest(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        XSendEvent(display_, window, False, 0, &event);
        XFlush(display_);
    }

    // Starts a window run without a frame count, lets `send` ask it to quit, and expects
    // it to end by itself with exit code 0 and nothing on stderr.
    void ExpectCleanQuitAfter(void (DemoWindow::*send)(Window)) {
        ChildProcess demo({kDemo, "--window", "--size", "160x120"}, dir_.Path());
        const Window window = FindWindowOf(demo.Pid());
        ASSERT_NE(window, 0u) << "the demo's window did not appear";
        (this->*send)(window);
        const ChildExit run = demo.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    // What the X server shows in `window` (its top-left width x height pixels), read
    // with XGetImage after an XSync. The screen has no alpha: it reads as opaque.
    Picture Screenshot(Window window, int width, int height) {
        XSync(display_, False);
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return {};
        }
        Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
        auto channel = [](unsigned long pixel, unsigned long mask) {
            while (mask != 0 && (mask & 1) == 0) {
                mask >>= 1;
                pixel >>= 1;
            }
            return static_cast<std::uint8_t>(pixel & mask);
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &picture.bgra[(std::size_t(y) * width + x) * 4];
                out[0] = channel(pixel, image->blue_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->red_mask);
                out[3] = 255;
            }
        }
        XDestroyImage(image);
        return picture;
    }

    // The headless picture of the first `frames` frames at `size`.
    Picture Headless(const std::string& size, const std::string& frames) {
        const std::string out = (dir_ / ("headless-" + size + "-" + frames + ".png")).string();
        const ChildExit run =
            RunChild({kDemo, "--size", size, "--frames", frames, "--out", out}, dir_.Path());
        EXPECT_EQ(run.code, 0) << run.err;
        return LoadPicture(out);
    }

    Display* display_ = nullptr;
    int (*previousHandler_)(Display*, XErrorEvent*) = nullptr;
    ScratchDir dir_;
};

TEST_F(DemoWindow, RunsGivenFramesAndExitsZero) {
    const ChildExit run =
        RunChild({kDemo, "--window", "--frames", "5", "--size", "320x240"}, dir_.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, kSummary)) << run.out;
    EXPECT_EQ(summary[1], "5");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out")) << "a window run saves only with --out";
}

TEST_F(DemoWindow, DrawsTheSamePictureAsHeadless) {
    const std::string out = (dir_ / "window.png").string();
    const ChildExit run = RunChild(
        {kDemo, "--window", "--frames", "12", "--size", "200x150", "--out", out}, dir_.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    const PictureDifference difference =
        Compare(LoadPicture(out), Headless("200x150", "12"), kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

// What reaches the screen, not what the frame buffer held before presenting: the
// window's pixels on the X server show the headless golden frame.
TEST_F(DemoWindow, ShowsTheHeadlessGoldenFrameOnTheScreen) {
    ChildProcess demo({kDemo, "--window", "--size", "160x120", "--frames", "30", "--hold"},
                      dir_.Path());
    const Window window = FindWindowOf(demo.Pid());
    ASSERT_NE(window, 0u) << "the demo's window did not appear";
    // Windows of tests running beside this one may cover it: keep its contents.
    XSetWindowAttributes attributes{};
    attributes.backing_store = Always;
    XChangeWindowAttributes(display_, window, CWBackingStore, &attributes);
    XRaiseWindow(display_, window);

    Picture golden = LoadPicture(SourceDir() / "tests/examples/data/demo-160x120-30.png");
    for (std::size_t at = 3; at < golden.bgra.size(); at += 4) {
        golden.bgra[at] = 255;
    }
    PictureDifference difference;
    // The held frame is on the screen once the 30 frames are drawn: poll up to 30 s.
    for (int attempt = 0; attempt < 600; ++attempt) {
        difference = Compare(Screenshot(window, 160, 120), golden, kGoldenChannelTolerance);
        if (difference.differingShare <= kGoldenDifferingShare) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(difference.differingShare, kGoldenDifferingShare) << difference.Describe();
    SendEscape(window);
    const ChildExit run = demo.Wait(std::chrono::seconds(60));
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(DemoWindow, ResizeUpdatesViewportAndProjection) {
    const std::string out = (dir_ / "resized.png").string();
    ChildProcess demo({kDemo, "--window", "--size", "240x180", "--out", out}, dir_.Path());
    const Window window = FindWindowOf(demo.Pid());
    ASSERT_NE(window, 0u) << "the demo's window did not appear";
    XResizeWindow(display_, window, 300, 200);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SendEscape(window);
    const ChildExit run = demo.Wait(std::chrono::seconds(60));
    ASSERT_EQ(run.code, 0) << run.err;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, kSummary)) << run.out;
    ASSERT_EQ(summary[2], "300");
    ASSERT_EQ(summary[3], "200");
    // The last frame at the new size is the headless frame of the same number at that size,
    // which it only is with the viewport and the aspect ratio both following the window.
    const PictureDifference difference =
        Compare(LoadPicture(out), Headless("300x200", summary[1]), kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

TEST_F(DemoWindow, EscapeQuitsCleanly) {
    ExpectCleanQuitAfter(&DemoWindow::SendEscape);
}

TEST_F(DemoWindow, CloseRequestQuitsCleanly) {
    ExpectCleanQuitAfter(&DemoWindow::SendCloseRequest);
}

TEST(DemoWindowWithoutDisplay, IsAClearError) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const ChildExit run = RunChild({kDemo, "--window", "--frames", "1"}, dir.Path(), {"DISPLAY"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "kivo_demo: --window needs an X display, and DISPLAY is not set\n");
}

} // namespace
} // namespace kivo::testing
