// The demo's --window run in a Win32 window (under Wine, on the test command's
// Xvfb): it draws the same picture as the headless run, shows the golden frame
// on the screen, follows a resize, and quits cleanly on Esc and on WM_CLOSE.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"
#include "ImageCompare.hpp"

namespace kivo::testing {
namespace {

// A window run and a headless run of the same frames draw the same pixels on llvmpipe.
constexpr int kChannelTolerance = 8;
constexpr double kDifferingShare = 0.002;
// The on-screen frame against the committed headless picture: the headless test's bounds.
constexpr int kGoldenChannelTolerance = 24;
constexpr double kGoldenDifferingShare = 0.01;

const std::regex kSummary(R"(kivo_demo: (\d+) frames at (\d+)x(\d+), mean)");

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchProcess(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && IsWindowVisible(hwnd) != FALSE) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of process `pid`; waits up to 30 s.
HWND FindWindowOf(DWORD pid) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        Search search{pid, nullptr};
        EnumWindows(MatchProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// What the screen shows in the top-left width x height pixels of `hwnd`'s client
// area, copied from the screen's device context. The screen has no alpha.
Picture Screenshot(HWND hwnd, int width, int height) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Picture picture;
    if (section != nullptr) {
        const HGDIOBJ previous = SelectObject(memory, section);
        if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != FALSE) {
            GdiFlush();
            const auto* bytes = static_cast<const std::uint8_t*>(bits);
            picture = {width, height,
                       std::vector<std::uint8_t>(bytes, bytes + std::size_t(width) * height * 4)};
            for (std::size_t at = 3; at < picture.bgra.size(); at += 4) {
                picture.bgra[at] = 255;
            }
        }
        SelectObject(memory, previous);
        DeleteObject(section);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

class DemoWindow : public ::testing::Test {
public:
    void SetUp() override { KIVO_REQUIRE_PROGRAM(kDemo); }

    // Starts a window run without a frame count, lets `send` ask it to quit, and expects
    // it to end by itself with exit code 0 and nothing on stderr.
    void ExpectCleanQuitAfter(UINT message, WPARAM wParam) {
        ChildProcess demo({kDemo, "--window", "--size", "160x120"}, dir_.Path());
        const HWND window = FindWindowOf(static_cast<DWORD>(demo.Pid()));
        ASSERT_NE(window, nullptr) << "the demo's window did not appear";
        PostMessageA(window, message, wParam, 0);
        const ChildExit run = demo.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    // The headless picture of the first `frames` frames at `size`.
    Picture Headless(const std::string& size, const std::string& frames) {
        const std::string out = (dir_ / ("headless-" + size + "-" + frames + ".png")).string();
        const ChildExit run =
            RunChild({kDemo, "--size", size, "--frames", frames, "--out", out}, dir_.Path());
        EXPECT_EQ(run.code, 0) << run.err;
        return LoadPicture(out);
    }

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

// What reaches the screen, not what the frame buffer held before presenting.
TEST_F(DemoWindow, ShowsTheHeadlessGoldenFrameOnTheScreen) {
    ChildProcess demo({kDemo, "--window", "--size", "160x120", "--frames", "30", "--hold"},
                      dir_.Path());
    const HWND window = FindWindowOf(static_cast<DWORD>(demo.Pid()));
    ASSERT_NE(window, nullptr) << "the demo's window did not appear";
    Picture golden = LoadPicture(SourceDir() / "tests/examples/data/demo-160x120-30.png");
    for (std::size_t at = 3; at < golden.bgra.size(); at += 4) {
        golden.bgra[at] = 255;
    }
    PictureDifference difference;
    // The held frame is on the screen once the 30 frames are drawn: poll up to 30 s.
    // Windows of tests running beside this one may cover it: raise it each time.
    for (int attempt = 0; attempt < 600; ++attempt) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        difference = Compare(Screenshot(window, 160, 120), golden, kGoldenChannelTolerance);
        if (difference.differingShare <= kGoldenDifferingShare) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(difference.differingShare, kGoldenDifferingShare) << difference.Describe();
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const ChildExit run = demo.Wait(std::chrono::seconds(60));
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(DemoWindow, ResizeUpdatesViewportAndProjection) {
    const std::string out = (dir_ / "resized.png").string();
    ChildProcess demo({kDemo, "--window", "--size", "240x180", "--out", out}, dir_.Path());
    const HWND window = FindWindowOf(static_cast<DWORD>(demo.Pid()));
    ASSERT_NE(window, nullptr) << "the demo's window did not appear";
    RECT frame{0, 0, 300, 200};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const ChildExit run = demo.Wait(std::chrono::seconds(60));
    ASSERT_EQ(run.code, 0) << run.err;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, kSummary)) << run.out;
    ASSERT_EQ(summary[2], "300");
    ASSERT_EQ(summary[3], "200");
    const PictureDifference difference =
        Compare(LoadPicture(out), Headless("300x200", summary[1]), kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

TEST_F(DemoWindow, EscapeQuitsCleanly) {
    ExpectCleanQuitAfter(WM_KEYDOWN, VK_ESCAPE);
}

TEST_F(DemoWindow, CloseRequestQuitsCleanly) {
    ExpectCleanQuitAfter(WM_CLOSE, 0);
}

} // namespace
} // namespace kivo::testing
