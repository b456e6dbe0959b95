// Device contexts: small records referring to the window's one surface.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <vector>

#include "context/egl/EglDeviceContexts.hpp"
#include "context/egl/EglWindowSystem.hpp"
#include "support/EglContextProbes.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;
using kivo::detail::DeviceContexts;
using kivo::detail::EglWindowRecord;
using kivo::detail::EglWindowSystem;

namespace {

// Handles name slots in a table, and a freed slot is used again. An old handle must not come to
// mean the new window, so the second handle differs from the first even where the slot is the
// same.
TEST(DeviceContextTable, AReleasedHandleStaysInvalidWhenItsSlotIsReused) {
    DeviceContexts table;
    EglWindowRecord a;
    EglWindowRecord b;
    const std::intptr_t first = table.Acquire(&a);
    EXPECT_NE(first, 0);
    EXPECT_EQ(table.Find(first), &a);
    EXPECT_TRUE(table.Release(first));
    EXPECT_FALSE(table.Release(first));
    const std::intptr_t second = table.Acquire(&b);
    EXPECT_NE(second, first);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(table.Find(second), &b);
    // 0, a number that was not handed out and a negative one are all answered with null or false,
    // so callers may pass a stale or failed handle without checking it first.
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(12345678), nullptr);
    EXPECT_FALSE(table.Release(-1));
}

// Acquire counts as the first use and Retain adds one. The count here goes 1, 2, then 1 after the
// first Release, where the handle is still found, then 0, where it is gone.
TEST(DeviceContextTable, ARetainedDeviceContextLivesUntilItsLastRelease) {
    DeviceContexts table;
    EglWindowRecord a;
    const std::intptr_t hdc = table.Acquire(&a);
    EXPECT_TRUE(table.Retain(hdc));
    EXPECT_TRUE(table.Release(hdc));
    EXPECT_EQ(table.Find(hdc), &a);
    EXPECT_TRUE(table.Release(hdc));
    EXPECT_EQ(table.Find(hdc), nullptr);
    // Retain cannot bring a handle back once its last use is released.
    EXPECT_FALSE(table.Retain(hdc));
    EXPECT_FALSE(table.Retain(0));
    EXPECT_EQ(table.LiveCount(), 0u);
}

TEST(DeviceContextTable, ForgettingAWindowFreesOnlyItsDeviceContexts) {
    DeviceContexts table;
    EglWindowRecord a;
    EglWindowRecord b;
    const std::intptr_t a1 = table.Acquire(&a);
    const std::intptr_t b1 = table.Acquire(&b);
    const std::intptr_t a2 = table.Acquire(&a);
    // Raises a2 to two uses. ForgetWindow has to drop it all the same, since the window's record
    // is going away and a remaining use would point to nothing.
    ASSERT_TRUE(table.Retain(a2));
    table.ForgetWindow(&a);
    EXPECT_EQ(table.Find(a1), nullptr);
    EXPECT_EQ(table.Find(a2), nullptr);
    EXPECT_EQ(table.Find(b1), &b);
    EXPECT_EQ(table.LiveCount(), 1u);
}

// A slot reused far more often than a 32-bit handle has generations for:
// every new handle works, and the one released just before it, whose slot it
// reuses, does not (a 32-bit handle that dropped its generation fails both).
TEST(DeviceContextTable, ASlotReusedManyTimesKeepsTellingHandlesApart) {
    DeviceContexts table;
    EglWindowRecord a;
    EglWindowRecord b;
    const std::intptr_t other = table.Acquire(&b); // a second slot, held throughout
    std::intptr_t previous = table.Acquire(&a);
    // Released before the loop, so that the first round already has a stale handle to compare
    // with.
    ASSERT_TRUE(table.Release(previous));
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 5; ++i) {
        const std::intptr_t hdc = table.Acquire(&a);
        // The order of the tests matters: hdc has to be found before Release and not found after
        // it. Release is part of the condition, so a round that fails earlier keeps its handle
        // live.
        const bool ok = hdc > 0 && hdc != previous && table.Find(hdc) == &a &&
                        table.Find(previous) == nullptr && !table.Retain(previous) &&
                        table.Release(hdc) && table.Find(hdc) == nullptr;
        if (!ok) {
            ADD_FAILURE() << "reuse " << i << ": handle " << hdc << " after " << previous;
            // Five failures end the loop, so that a broken table does not print up to 100000
            // messages.
            ++failures;
        }
        previous = hdc;
    }
    // The slot held all along still names its own window, and it is the one live entry left:
    // 100000 rounds have leaked nothing.
    EXPECT_EQ(table.Find(other), &b);
    EXPECT_EQ(table.LiveCount(), 1u);
}

TEST(DeviceContextTable, AFullTableGivesNoHandleUntilOneIsReleased) {
    // The limit follows from the width of a handle. Up to 2^20 entries can be filled in a test;
    // the far larger limit of 64-bit handles cannot.
    if (DeviceContexts::kMostLive > (1u << 20)) {
        GTEST_SKIP() << "64-bit handles name 2^32 - 1 device contexts: too many to make here";
    }
    DeviceContexts table;
    EglWindowRecord a;
    std::vector<std::intptr_t> live;
    for (std::size_t i = 0; i < DeviceContexts::kMostLive; ++i) {
        live.push_back(table.Acquire(&a));
        ASSERT_GT(live.back(), 0);
    }
    // A full table answers 0, the same value that means no device context elsewhere, and leaves
    // the live ones alone.
    EXPECT_EQ(table.Acquire(&a), 0);
    // An entry from inside the range, not the latest, so the table has to find a free slot
    // wherever it lies.
    ASSERT_TRUE(table.Release(live[1234]));
    const std::intptr_t again = table.Acquire(&a);
    EXPECT_GT(again, 0);
    EXPECT_NE(again, live[1234]);
    EXPECT_EQ(table.Find(live[1234]), nullptr);
    EXPECT_EQ(table.Find(live.back()), &a);
}

// Adds nothing to the fixture and just gives the test a suite name of its own. HeadlessTest
// supplies the window and the result of Init used below.
class DeviceContexts100k : public kivo::testing::HeadlessTest {};

TEST_F(DeviceContexts100k, ManyMakeCurrentCallsLeaveResourcesFlat) {
    auto& system = EglWindowSystem::Instance();
    const kivo::NativeWindow window = Window().Handle();
    // A warm-up first, so that state the driver makes lazily is in place.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NE(GL::MakeCurrent(window), 0) << "warm-up call " << i;
    }
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    const std::size_t liveBefore = system.LiveDeviceContexts();
    const std::size_t fdsBefore = kivo::testing::OpenFileDescriptors();
    // Bytes in use according to glibc's allocator, read right before the loop so that what the
    // lines above allocate is not counted as growth.
    const std::size_t heapBefore = mallinfo2().uordblks;

    for (int i = 0; i < 100000; ++i) {
        ASSERT_NE(GL::MakeCurrent(window), 0) << "call " << i;
    }

    // Exact equality, not a limit: each MakeCurrent has to give back the device context it
    // replaces, or this count would grow by up to 100000.
    EXPECT_EQ(system.LiveDeviceContexts(), liveBefore);
    EXPECT_EQ(kivo::testing::OpenFileDescriptors(), fdsBefore);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), surface) << "the window keeps its one surface";
    const std::size_t heapAfter = mallinfo2().uordblks;
    // The heap gets some slack, unlike the counts above. The difference in the message cannot wrap
    // below zero, because it is printed only when heapAfter is the larger.
    EXPECT_LE(heapAfter, heapBefore + kivo::testing::kHeapSlackOver100kCalls)
        << "heap grew by " << heapAfter - heapBefore;
    EXPECT_TRUE(GL::SwapBuffers());
}

class DeviceContextsOfOneWindow : public kivo::testing::HeadlessTest {};

TEST_F(DeviceContextsOfOneWindow, AllReferToTheWindowsOneSurface) {
    auto& system = EglWindowSystem::Instance();
    // A paint event brings a device context of its own for the same window, so two different
    // handles are live at once below.
    const kivo::PaintEventArgs paint(Window().Handle());
    const std::intptr_t viaWindow = GL::MakeCurrent(Window().Handle());
    ASSERT_NE(viaWindow, 0);
    ASSERT_NE(paint.Graphics.GetHdc(), viaWindow);
    // Both handles lead to the same record. The surface hangs on that record and not on the
    // handle, so the two cannot end up with different surfaces.
    EXPECT_EQ(system.RecordOf(viaWindow), system.RecordOf(paint.Graphics.GetHdc()));
    EXPECT_NE(system.RecordOf(viaWindow)->surface, EGL_NO_SURFACE);
}

TEST_F(DeviceContextsOfOneWindow, AReleasedDeviceContextNoLongerWorks) {
    auto& system = EglWindowSystem::Instance();
    // The device context that Init made and the library still holds for this thread when the next
    // line replaces it.
    const std::intptr_t first = InitResult()[0];
    const std::intptr_t second = GL::MakeCurrent(Window().Handle());
    ASSERT_NE(second, 0);
    // The first one was given back when the second replaced it.
    EXPECT_EQ(system.RecordOf(first), nullptr);
    EXPECT_FALSE(system.SwapBuffers(first));
    EXPECT_FALSE(system.ReleaseDC(first));
    EXPECT_FALSE(system.MakeCurrent(first, InitResult()[1]));
    EXPECT_TRUE(system.SwapBuffers(second));
}

TEST(OffscreenWindowLifetime, ClosingTheCurrentWindowKeepsTheContextWithoutASurface) {
    // Declared outside the block because it is compared after the window is destroyed. The block's
    // end is the step under test: the window goes while its surface is current.
    std::intptr_t context = 0;
    {
        kivo::OffscreenWindow window(32, 32);
        const auto result = GL::Init(window.Handle());
        ASSERT_NE(result[0], 0);
        context = result[1];
        ASSERT_NE(eglGetCurrentSurface(EGL_DRAW), EGL_NO_SURFACE);
    }
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), EGL_NO_SURFACE);
    EXPECT_EQ(eglGetCurrentContext(), reinterpret_cast<EGLContext>(context));
    // Shows that the context still answers GL calls and is not just reported as current.
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    // The held device context went with the window.
    EXPECT_FALSE(GL::SwapBuffers());
    // The count covers the whole process, so this also needs the tests run before to have left no
    // device context behind.
    EXPECT_EQ(EglWindowSystem::Instance().LiveDeviceContexts(), 0u);
}

TEST(OffscreenWindowLifetime, MovingKeepsTheHandleAndMovedFromNamesNoWindow) {
    kivo::OffscreenWindow a(16, 8);
    const kivo::NativeWindow handle = a.Handle();
    kivo::OffscreenWindow b(std::move(a));
    EXPECT_EQ(b.Handle(), handle);
    EXPECT_TRUE(a.Handle().isNone()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b.Width(), 16);
    EXPECT_EQ(b.Height(), 8);
    kivo::OffscreenWindow c(4, 4);
    // Has a 4x4 window of its own first, so the move assignment has to replace an existing window
    // and not just fill an empty object.
    c = std::move(b);
    EXPECT_EQ(c.Handle(), handle);
    EXPECT_EQ(GL::MakeCurrent(kivo::NativeWindow{}), 0);
}

TEST(OffscreenWindowLifetime, RefusesAnEmptySize) {
    EXPECT_THROW(kivo::OffscreenWindow(0, 10), std::invalid_argument);
    EXPECT_THROW(kivo::OffscreenWindow(10, -1), std::invalid_argument);
}

class PaintedOffscreen : public kivo::testing::HeadlessTest {};

TEST_F(PaintedOffscreen, APaintEventMakesTheContextCurrent) {
    // The fixture's Init left the context current. It is released first, so that the paint event's
    // MakeCurrent is what brings it back.
    ASSERT_TRUE(GL::MakeCurrent());
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    const kivo::PaintEventArgs e(Window().Handle());
    const std::intptr_t hdc = GL::MakeCurrent(e);
    // The paint event's own device context is used and returned. A MakeCurrent with the window
    // itself takes a new one instead.
    EXPECT_EQ(hdc, e.Graphics.GetHdc());
    EXPECT_NE(hdc, 0);
    EXPECT_EQ(eglGetCurrentContext(), reinterpret_cast<EGLContext>(InitResult()[1]));
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(GL::SwapBuffers());
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);
}

} // namespace
