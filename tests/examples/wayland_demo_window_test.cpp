// The demo's --window run on Wayland, on a private weston: chosen when
// WAYLAND_DISPLAY is set, drawing the headless picture, and showing the golden
// frame on the compositor's output.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <thread>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"
#include "DemoPictures.hpp"
#include "ImageCompare.hpp"
#include "support/Environment.hpp"
#include "support/wayland/Weston.hpp"

namespace kivo::testing {
namespace {

// Gives each test its own compositor and points the environment at it, so that the demo started by
// the test connects there. The compositor is a fixture member and so outlives a ChildProcess local
// to the test body.
class WaylandDemo : public ::testing::Test {
protected:
    void SetUp() override {
        KIVO_REQUIRE_PROGRAM(kDemo);
        if (const std::string why = Weston::WhyNot(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        // Must come before the two environment settings, which take their values from this object.
        weston_ = std::make_unique<Weston>();
        // The demo finds the compositor as any Wayland program does. The X display
        // of the test command stays set: WAYLAND_DISPLAY wins.
        SetEnvironment("XDG_RUNTIME_DIR", weston_->RuntimeDir().c_str());
        SetEnvironment("WAYLAND_DISPLAY", weston_->Socket().c_str());
    }

    std::unique_ptr<Weston> weston_;
    ScratchDir dir_;
};

// The part of the output that is not the background, as a picture.
std::optional<Picture> WindowOnOutput(const Screenshot& shot) {
    // The bounds start inside out, so the first differing pixel sets all four: a single one at (5,
    // 7) gives left = right = 5 and top = bottom = 7.
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.At(x, y) != Weston::kBackground) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // `right` is still -1 only if every pixel had the background colour.
    if (right < 0) {
        return std::nullopt;
    }
    // Both bounds are inclusive, hence the + 1: left 10 and right 169 make a width of 160. The
    // pixels start empty and are appended row by row below.
    Picture picture{right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const std::uint32_t rgb = shot.At(x, y);
            // Blue is in the lowest byte, so 0x336699 is stored as 0x99, 0x66, 0x33 and an opaque
            // alpha.
            picture.bgra.insert(picture.bgra.end(), {static_cast<std::uint8_t>(rgb),
                                                     static_cast<std::uint8_t>(rgb >> 8),
                                                     static_cast<std::uint8_t>(rgb >> 16), 255});
        }
    }
    return picture;
}

// Passes no --wayland, so the choice of window system is left to the environment prepared in
// SetUp.
TEST_F(WaylandDemo, DrawsTheSamePictureAsHeadless) {
    const std::string out = (dir_ / "window.png").string();
    const ChildExit run = RunChild(
        {kDemo, "--window", "--frames", "12", "--size", "200x150", "--out", out}, dir_.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::regex_search(run.out, std::regex("kivo_demo: 12 frames at 200x150")))
        << run.out;
    const PictureDifference difference =
        Compare(LoadPicture(out), HeadlessPicture(dir_.Path(), "200x150", "12"), kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

TEST_F(WaylandDemo, ShowsTheHeadlessGoldenFrameOnTheCompositorsOutput) {
    // --hold keeps the window open after frame 30, so the output can be polled until it shows that
    // frame.
    ChildProcess demo({kDemo, "--wayland", "--size", "160x120", "--frames", "30", "--hold"},
                      dir_.Path());
    const Picture golden = GoldenOnScreen();
    std::optional<Picture> shown;
    // Starts as a complete mismatch, so nothing counts as equal before a comparison has been made.
    PictureDifference difference{255, 1.0};
    weston_->ShootUntil([&](const Screenshot& shot) {
        // Overwritten with every shot, so the checks after the polling judge the last one taken.
        shown = WindowOnOutput(shot);
        // Early shots may show no window, or one of another size; they count as not ready and are
        // never compared.
        if (!shown || shown->width != 160 || shown->height != 120) {
            return false;
        }
        difference = Compare(*shown, golden, kGoldenChannelTolerance);
        return difference.differingShare <= kGoldenDifferingShare;
    });
    ASSERT_TRUE(shown.has_value()) << "the demo's window is not on the output";
    ASSERT_EQ(shown->width, 160);
    ASSERT_EQ(shown->height, 120);
    EXPECT_LE(difference.differingShare, kGoldenDifferingShare) << difference.Describe();
}

TEST(WaylandDemoWithoutCompositor, IsAClearError) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    // The listed variables are removed from the child's environment. WAYLAND_SOCKET is among them
    // because libwayland would use an already open connection named there before looking at
    // WAYLAND_DISPLAY.
    const ChildExit run = RunChild({kDemo, "--wayland", "--frames", "1"}, dir.Path(),
                                   {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "WAYLAND_SOCKET"});
    EXPECT_EQ(run.code, 1);
    // libwayland says its own line first.
    EXPECT_TRUE(run.err.ends_with("kivo_demo: --wayland: cannot connect to a Wayland compositor "
                                  "(WAYLAND_DISPLAY is not set)\n"))
        << run.err;
}

TEST(WaylandDemoOptions, X11AndWaylandExcludeEachOther) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const ChildExit run = RunChild({kDemo, "--x11", "--wayland"}, dir.Path());
    // The conflict is a command line error, hence 2 and not the 1 of a failed connection. The
    // whole of stderr is compared, so no connection message may come before it.
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "kivo_demo: --x11 and --wayland exclude each other\n");
}

} // namespace
} // namespace kivo::testing
