// The demo's --window run on the platform's screen (X11 under the test command's
// Xvfb, or Win32 windows under Wine): it draws the same picture as the headless
// run, shows the golden frame on the screen, follows a resize, and quits cleanly
// on Esc and on the close request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"
#include "DemoPictures.hpp"
#include "DemoScreen.hpp"
#include "ImageCompare.hpp"

namespace kivo::testing {
namespace {

const std::regex kSummary(R"(kivo_demo: (\d+) frames at (\d+)x(\d+), mean)");

class DemoWindow : public ::testing::Test {
public:
    void SetUp() override {
        KIVO_REQUIRE_PROGRAM(kDemo);
        std::string whyNot;
        try {
            screen_ = OpenDemoScreen(whyNot);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        if (screen_ == nullptr) {
            GTEST_SKIP() << whyNot;
        }
    }

    // Starts a window run without a frame count, lets `send` ask it to quit, and expects
    // it to end by itself with exit code 0 and nothing on stderr.
    void ExpectCleanQuitAfter(void (DemoScreen::*send)(DemoScreen::WindowId)) {
        ChildProcess demo({kDemo, "--window", "--size", "160x120"}, dir_.Path());
        const DemoScreen::WindowId window = screen_->FindWindowOf(demo.Pid());
        ASSERT_NE(window, 0u) << "the demo's window did not appear";
        ((*screen_).*send)(window);
        const ChildExit run = demo.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    std::unique_ptr<DemoScreen> screen_;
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
        Compare(LoadPicture(out), HeadlessPicture(dir_.Path(), "200x150", "12"), kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

// What reaches the screen, not what the frame buffer held before presenting: the
// window's pixels as the window system shows them match the headless golden frame.
TEST_F(DemoWindow, ShowsTheHeadlessGoldenFrameOnTheScreen) {
    ChildProcess demo({kDemo, "--window", "--size", "160x120", "--frames", "30", "--hold"},
                      dir_.Path());
    const DemoScreen::WindowId window = screen_->FindWindowOf(demo.Pid());
    ASSERT_NE(window, 0u) << "the demo's window did not appear";
    const Picture golden = GoldenOnScreen();
    PictureDifference difference;
    // The held frame is on the screen once the 30 frames are drawn: poll up to 30 s.
    // Windows of tests running beside this one may cover it: raise it each time.
    for (int attempt = 0; attempt < 600; ++attempt) {
        screen_->Raise(window);
        difference =
            Compare(screen_->Screenshot(window, 160, 120), golden, kGoldenChannelTolerance);
        if (difference.differingShare <= kGoldenDifferingShare) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(difference.differingShare, kGoldenDifferingShare) << difference.Describe();
    screen_->SendEscape(window);
    const ChildExit run = demo.Wait(std::chrono::seconds(60));
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(DemoWindow, ResizeUpdatesViewportAndProjection) {
    const std::string out = (dir_ / "resized.png").string();
    ChildProcess demo({kDemo, "--window", "--size", "240x180", "--out", out}, dir_.Path());
    const DemoScreen::WindowId window = screen_->FindWindowOf(demo.Pid());
    ASSERT_NE(window, 0u) << "the demo's window did not appear";
    screen_->Resize(window, 300, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screen_->SendEscape(window);
    const ChildExit run = demo.Wait(std::chrono::seconds(60));
    ASSERT_EQ(run.code, 0) << run.err;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, kSummary)) << run.out;
    ASSERT_EQ(summary[2], "300");
    ASSERT_EQ(summary[3], "200");
    // The last frame at the new size is the headless frame of the same number at that size,
    // which it only is with the viewport and the aspect ratio both following the window.
    const PictureDifference difference = Compare(
        LoadPicture(out), HeadlessPicture(dir_.Path(), "300x200", summary[1]), kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

TEST_F(DemoWindow, EscapeQuitsCleanly) {
    ExpectCleanQuitAfter(&DemoScreen::SendEscape);
}

TEST_F(DemoWindow, CloseRequestQuitsCleanly) {
    ExpectCleanQuitAfter(&DemoScreen::SendCloseRequest);
}

} // namespace
} // namespace kivo::testing
