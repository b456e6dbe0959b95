/*
 * Draws solid-colour frames through kivo into a surface owned by a toolkit and checks them on the
 * output of a private weston. The constructor sets the environment the toolkit reads when it
 * connects, so it has to run first. drawn_ and drawnSize_ carry state between frames: the first
 * frame initialises kivo, later ones resize through a handle rebuilt with the first size.
 */
#include "support/wayland/ToolkitCompositor.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "kivo/GL.hpp"
#include "kivo/Window.hpp"
#include "support/Environment.hpp"

namespace kivo::testing {

ToolkitCompositor::ToolkitCompositor() {
    SetEnvironment("WAYLAND_DISPLAY", weston_.Socket().c_str());
    SetEnvironment("XDG_RUNTIME_DIR", weston_.RuntimeDir().c_str());
    // The Wayland backends of the toolkits, whatever the session around the tests has.
    SetEnvironment("GDK_BACKEND", "wayland");
    SetEnvironment("QT_QPA_PLATFORM", "wayland");
}

// The body runs before weston_ is destroyed, so kivo shuts down while the compositor is still
// there.
ToolkitCompositor::~ToolkitCompositor() {
    GL::Shutdown();
}

void ToolkitCompositor::DrawAndExpect(wl_display* display, wl_surface* surface, PixelSize size,
                                      std::uint32_t rgb) {
    ASSERT_NE(display, nullptr);
    ASSERT_NE(surface, nullptr);
    ASSERT_GT(size.width, 0);
    ASSERT_GT(size.height, 0);
    if (drawn_ == nullptr) {
        // The handle carries the first size; later sizes go through GL::ResizeWindow.
        const NativeWindow handle =
            NativeWindow::Wayland(display, surface, size.width, size.height);
        ASSERT_NE(GL::Init(handle)[1], 0) << GL::LastError();
        drawn_ = surface;
        drawnSize_ = size;
    } else {
        // drawnSize_ keeps the first size, so this handle is built with the size GL::Init was
        // given.
        const NativeWindow handle =
            NativeWindow::Wayland(display, surface, drawnSize_.width, drawnSize_.height);
        ASSERT_TRUE(GL::ResizeWindow(handle, size.width, size.height)) << GL::LastError();
        ASSERT_NE(GL::MakeCurrent(handle), 0) << GL::LastError();
    }
    GL::Viewport(0, 0, size.width, size.height);
    // Each byte becomes a fraction: 0x3366cc gives 51/255, 102/255 and 204/255, that is 0.2, 0.4
    // and 0.8.
    GL::ClearColor(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                   static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                   static_cast<float>(rgb & 0xff) / 255.0f, 1.0f);
    GL::Clear(GL::COLOR_BUFFER_BIT);
    ASSERT_TRUE(GL::SwapBuffers()) << GL::LastError();

    const Screenshot shot = weston_.ShootUntil([&](const Screenshot& s) {
        const std::optional<Area> area = FindColour(s, rgb);
        return area && area->width == size.width && area->height == size.height;
    });
    // ShootUntil also returns when it accepted no shot, so the last one is searched again to
    // report what differs.
    const std::optional<Area> area = FindColour(shot, rgb);
    ASSERT_TRUE(area.has_value()) << "kivo's frame is not on the output";
    EXPECT_EQ(area->width, size.width);
    EXPECT_EQ(area->height, size.height);
    // The bounding box alone would match with only its corners coloured; 160x120 needs 19200
    // matching pixels.
    EXPECT_EQ(area->pixels,
              static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height))
        << "the area is not filled";
}

void ToolkitCompositor::DrawFollowingAResize(wl_display* display, wl_surface* surface,
                                             PixelSize shown,
                                             const std::function<PixelSize()>& resize,
                                             std::uint32_t first, std::uint32_t second) {
    DrawAndExpect(display, surface, shown, first);
    // A failed ASSERT only returns from DrawAndExpect, so the failure has to be looked up here.
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const PixelSize resized = resize();
    ASSERT_EQ(resized.width, kResizedWidth);
    ASSERT_EQ(resized.height, kResizedHeight);
    DrawAndExpect(display, surface, resized, second);
    // FindColour allows 2 per channel, so the two colours must differ by more than that in some
    // channel.
    EXPECT_FALSE(FindColour(weston_.Shoot(), first).has_value())
        << "the first frame is still shown";

    // Before the toolkit destroys the surface: Wayland cannot tell kivo it went.
    EXPECT_TRUE(
        GL::ForgetWindow(NativeWindow::Wayland(display, surface, shown.width, shown.height)));
    drawn_ = nullptr;
}

} // namespace kivo::testing
