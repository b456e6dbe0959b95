// The window-system calls that GL::Init and the binding make, in order, seen
// through the recording window system. The binding's handles start at zero in
// every test because each test runs in its own process (ctest); run together
// in one process, all but the first are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "context/PixelFormat.hpp"
#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"
#include "support/RecordingWindowSystem.hpp"

using kivo::GL;
using kivo::NativeWindow;
using Calls = std::vector<std::string>;

namespace {

// Never reaches a real display: the recording window system answers every call.
#if defined(_WIN32)
const NativeWindow kWindow = NativeWindow::Win32(reinterpret_cast<HWND__*>(0x1000));
const NativeWindow kOther = NativeWindow::Win32(reinterpret_cast<HWND__*>(0x2000));
#else
const NativeWindow kWindow = NativeWindow::X11(reinterpret_cast<_XDisplay*>(0x1000), 42);
const NativeWindow kOther = NativeWindow::X11(reinterpret_cast<_XDisplay*>(0x1000), 43);
#endif

std::vector<std::string> ListedNames() {
    return {
#define KIVO_TEST_NAME(name, result, params, core, extensions) #name,
        KIVO_GL_ENTRY_POINTS(KIVO_TEST_NAME)
#undef KIVO_TEST_NAME
    };
}

// What GetProcAddress looks up: the 36 listed names in list order, then every
// other command of the registry once, in the complete table's order.
std::vector<std::string> ExpectedLookups() {
    std::vector<std::string> names = ListedNames();
    const std::vector<std::string> listed = names;
    for (std::size_t i = 0; i < kivo::detail::CommandCount(); ++i) {
        const std::string name(kivo::detail::CommandAt(i).name);
        if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
            names.push_back(name);
        }
    }
    return names;
}

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        // The handles cannot be reset, so the sequences need a process of their own.
        GL::SwapBuffers();
        if (system.calls != Calls{"SwapBuffers(0)"}) {
            GTEST_SKIP() << "the binding was used earlier in this process; run each test alone "
                            "(ctest does)";
        }
        system.calls.clear();
    }

    kivo::testing::RecordingWindowSystem system;
};

TEST_F(Binding, InitGetsTwoDeviceContextsAndReleasesTheSetUpOne) {
    const auto result = GL::Init(kWindow);

    EXPECT_EQ(system.CallsWithoutLookups(), (Calls{
                                                "GetDC -> 1",
                                                "ChoosePixelFormat(1) -> 7",
                                                "SetPixelFormat(1, 7)",
                                                "CreateContext(1) -> 101",
                                                "ReleaseDC(1)",
                                                "GetDC -> 2",
                                                "MakeCurrent(2, 101)",
                                            }));
    EXPECT_EQ(result[0], 2);
    EXPECT_EQ(result[1], 101);
    // The tables are filled after making current.
    ASSERT_EQ(system.calls.size(), 7u + kivo::detail::CommandCount());
    EXPECT_EQ(system.LookupsFrom(7), ExpectedLookups());
    // The request passed both times is the 40-byte pfd, unchanged.
    EXPECT_EQ(std::memcmp(&system.chosenWith, &kivo::detail::pfd, 40), 0);
    EXPECT_EQ(std::memcmp(&system.setWith, &kivo::detail::pfd, 40), 0);
}

TEST_F(Binding, ASecondInitSetsTheFormatAgainAndDeletesTheContextItReplaces) {
    GL::Init(kWindow);
    system.calls.clear();

    const auto result = GL::Init(kWindow);

    EXPECT_EQ(system.CallsWithoutLookups(), (Calls{
                                                "GetDC -> 3",
                                                "ChoosePixelFormat(3) -> 7",
                                                "SetPixelFormat(3, 7)",
                                                "CreateContext(3) -> 102",
                                                "ReleaseDC(3)",
                                                "GetDC -> 4",
                                                "MakeCurrent(4, 102)",
                                                "ReleaseDC(2)",
                                                "DeleteContext(101)",
                                            }));
    EXPECT_EQ(result[0], 4);
    EXPECT_EQ(result[1], 102);
    EXPECT_EQ(system.LookupsFrom(), ExpectedLookups());
}

TEST_F(Binding, ShutdownForgetsBothHandlesAndNullsTheTable) {
    system.offered = {"glUseProgram"};
    GL::Init(kWindow);
    ASSERT_NE(GL::glUseProgram, nullptr);
    system.calls.clear();

    GL::Shutdown();
    EXPECT_EQ(GL::glUseProgram, nullptr);
    EXPECT_TRUE(GL::SwapBuffers());
    // No context is left to make current: that is a failure, with nothing current.
    EXPECT_EQ(GL::MakeCurrent(kWindow), 0);
    EXPECT_NE(GL::LastError().find("no context to make current"), std::string::npos);

    // No device context is given back: the window system freed them all.
    EXPECT_EQ(system.calls,
              (Calls{"Shutdown", "SwapBuffers(0)", "GetDC -> 3", "MakeCurrent(3, 0)"}));
}

TEST_F(Binding, ForgettingAWindowReleasesAndDeletesItsContext) {
    GL::Init(kWindow);
    system.calls.clear();

    EXPECT_TRUE(GL::ForgetWindow(kWindow));
    EXPECT_EQ(GL::MakeCurrent(kWindow), 0);

    EXPECT_EQ(system.calls, (Calls{"ForgetWindow(release)", "DeleteContext(101)", "GetDC -> 3",
                                   "MakeCurrent(3, 0)", "ReleaseDC(2)"}));
}

TEST_F(Binding, EachMakeCurrentGetsItsOwnDeviceContextAndGivesBackTheOldOne) {
    GL::Init(kWindow);
    system.calls.clear();

    EXPECT_EQ(GL::MakeCurrent(kWindow), 3);
    EXPECT_EQ(GL::MakeCurrent(kWindow), 4);
    EXPECT_TRUE(GL::SwapBuffers());

    EXPECT_EQ(system.calls,
              (Calls{"GetDC -> 3", "MakeCurrent(3, 101)", "ReleaseDC(2)", "GetDC -> 4",
                     "MakeCurrent(4, 101)", "ReleaseDC(3)", "SwapBuffers(4)"}));
}

TEST_F(Binding, AFailedMakeCurrentStillHoldsTheNewDeviceContext) {
    GL::Init(kWindow);
    system.makeCurrentResult = false;
    system.calls.clear();

    EXPECT_EQ(GL::MakeCurrent(kWindow), 0);
    EXPECT_TRUE(GL::SwapBuffers());

    EXPECT_EQ(system.calls,
              (Calls{"GetDC -> 3", "MakeCurrent(3, 101)", "ReleaseDC(2)", "SwapBuffers(3)"}));
}

// WGL leaves no context current after a failed wglMakeCurrent: the binding
// then no longer counts the thread's context as current here, so another
// thread can make it current, and a swap makes it current for the swap only.
TEST_F(Binding, AMakeCurrentThatLeavesNoneCurrentFreesTheThreadsContext) {
    const std::intptr_t other = GL::Init(kOther)[1];
    ASSERT_NE(other, 0);
    ASSERT_NE(GL::Init(kWindow)[0], 0);
    ASSERT_NE(GL::MakeCurrent(kOther), 0);
    system.makeCurrentResult = false;
    system.failedMakeCurrentReleases = true;

    EXPECT_EQ(GL::MakeCurrent(kWindow), 0);

    system.makeCurrentResult = true;
    std::intptr_t there = 0;
    std::string why;
    std::thread([&] {
        there = GL::MakeCurrent(kOther);
        why = GL::LastError();
        GL::MakeCurrent();
    }).join();
    EXPECT_NE(there, 0) << "the context is current on no thread: " << why;

    // The thread's context stays its context, current for the swap only.
    system.calls.clear();
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(system.CallsWithoutLookups(), (Calls{"MakeCurrent(6, " + std::to_string(other) + ")",
                                                   "SwapBuffers(6)", "MakeCurrent(6, 0)"}));
}

TEST_F(Binding, InitReportsAFailedMakeCurrentAsZeroAndStillFillsTheTable) {
    system.makeCurrentResult = false;
    system.offered = {"glUseProgram"};

    const auto result = GL::Init(kWindow);

    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 101);
    EXPECT_NE(GL::glUseProgram, nullptr);
    EXPECT_EQ(GL::glAttachShader, nullptr);
}

TEST_F(Binding, SwapBuffersAndReleaseBeforeInitPassANullDeviceContext) {
    system.swapBuffersResult = false;
    EXPECT_FALSE(GL::SwapBuffers());
    system.swapBuffersResult = true;
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_TRUE(GL::MakeCurrent());
    system.makeCurrentResult = false;
    EXPECT_FALSE(GL::MakeCurrent());

    EXPECT_EQ(system.calls, (Calls{"SwapBuffers(0)", "SwapBuffers(0)", "MakeCurrent(0, 0)",
                                   "MakeCurrent(0, 0)"}));
}

TEST_F(Binding, ReleasingKeepsBothHandlesForTheNextMakeCurrent) {
    GL::Init(kWindow);
    system.calls.clear();

    EXPECT_TRUE(GL::MakeCurrent());
    // Presenting after a release: the context is current for the swap only.
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(GL::MakeCurrent(kWindow), 3);

    EXPECT_EQ(system.calls,
              (Calls{"MakeCurrent(2, 0)", "MakeCurrent(2, 101)", "SwapBuffers(2)",
                     "MakeCurrent(2, 0)", "GetDC -> 3", "MakeCurrent(3, 101)", "ReleaseDC(2)"}));
}

TEST_F(Binding, InitGoesOnWhenNoFormatFitsOrNoContextIsMade) {
    system.format = 0;
    system.createContextFails = true;

    const auto result = GL::Init(kWindow);
    EXPECT_EQ(result, (std::array<std::intptr_t, 2>{0, 0}));
    EXPECT_EQ(GL::MakeCurrent(kWindow), 0);

    EXPECT_EQ(system.CallsWithoutLookups(),
              (Calls{"GetDC -> 1", "ChoosePixelFormat(1) -> 0", "SetPixelFormat(1, 0)",
                     "CreateContext(1) -> 0", "ReleaseDC(1)", "GetDC -> 2", "MakeCurrent(2, 0)",
                     "GetDC -> 3", "MakeCurrent(3, 0)", "ReleaseDC(2)"}));
}

TEST_F(Binding, APaintEventMakesCurrentThroughItsOwnDeviceContext) {
    GL::Init(kWindow);
    system.calls.clear();
    {
        const kivo::PaintEventArgs e(kWindow);
        EXPECT_EQ(e.Graphics.GetHdc(), 3);
        EXPECT_EQ(GL::MakeCurrent(e), 3);
        EXPECT_EQ(GL::MakeCurrent(e), 3);
        EXPECT_TRUE(GL::SwapBuffers());
    }
    // The binding holds a reference of its own, given back when it is replaced.
    EXPECT_EQ(system.calls, (Calls{"GetDC -> 3", "RetainDC(3)", "MakeCurrent(3, 101)",
                                   "ReleaseDC(2)", "RetainDC(3)", "MakeCurrent(3, 101)",
                                   "ReleaseDC(3)", "SwapBuffers(3)", "ReleaseDC(3)"}));
}

TEST_F(Binding, ATemporaryPaintEventStillPresentsAfterItIsGone) {
    GL::Init(kWindow);
    system.calls.clear();

    EXPECT_EQ(GL::MakeCurrent(kivo::PaintEventArgs(kWindow)), 3);
    EXPECT_TRUE(GL::SwapBuffers());
    EXPECT_EQ(GL::MakeCurrent(kWindow), 4);

    EXPECT_EQ(system.calls, (Calls{"GetDC -> 3", "RetainDC(3)", "MakeCurrent(3, 101)",
                                   "ReleaseDC(2)", "ReleaseDC(3)", "SwapBuffers(3)", "GetDC -> 4",
                                   "MakeCurrent(4, 101)", "ReleaseDC(3)"}));
}

TEST_F(Binding, SwapIntervalLooksUpTheSwapControlOnEveryCall) {
    auto& intervals = kivo::testing::RecordingWindowSystem::SwapIntervals();
    intervals.clear();

    GL::SwapIntervalEXT(1); // not offered: looked up, nothing called
    system.offered = {"wglSwapIntervalEXT"};
    GL::SwapIntervalEXT(2);
    GL::SwapIntervalEXT(-1);

    EXPECT_EQ(system.LookupsFrom(),
              (Calls{"wglSwapIntervalEXT", "wglSwapIntervalEXT", "wglSwapIntervalEXT"}));
    EXPECT_EQ(intervals, (std::vector<std::int32_t>{2, -1}));
}

TEST_F(Binding, ALookupThatFailsLaterNullsAFieldThatHadAnAddress) {
    for (const std::string& name : ListedNames()) {
        system.offered.insert(name);
    }
    // A context without vertex array objects.
    system.offered.erase("glBindVertexArray");
    system.offered.erase("glDeleteVertexArrays");
    system.offered.erase("glGenVertexArrays");
    GL::Init(kWindow);
    EXPECT_EQ(GL::glBindVertexArray, nullptr);
    EXPECT_EQ(GL::glDeleteVertexArrays, nullptr);
    EXPECT_EQ(GL::glGenVertexArrays, nullptr);
    EXPECT_NE(GL::glBindBuffer, nullptr);
    EXPECT_NE(GL::glBindFramebufferEXT, nullptr);
    EXPECT_NE(GL::glVertexAttribPointer, nullptr);

    system.offered.erase("glBindBuffer");
    GL::GetProcAddress();
    EXPECT_EQ(GL::glBindBuffer, nullptr);
    EXPECT_NE(GL::glUseProgram, nullptr);
}

} // namespace
