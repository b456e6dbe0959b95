// A Qt6 QWindow under the xcb platform: kivo draws into its winId() and follows
// a resize; kivo forgets the window before Qt destroys it.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include "toolkits/ToolkitScreen.hpp"

#include "kivo/GL.hpp"

namespace {

using kivo::testing::ToolkitScreen;

TEST(Qt6Window, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    int argc = 1;
    char name[] = "kivo";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    // Qt's own Xlib connection, for programs that would rather not open one.
    const auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    EXPECT_NE(x11->display(), nullptr);

    QWindow window; // a raster surface that nothing paints
    window.resize(ToolkitScreen::kWidth, ToolkitScreen::kHeight);
    window.show();
    auto pump = [] { QGuiApplication::processEvents(); };
    const auto id = static_cast<unsigned long>(window.winId());
    screen.DrawFollowingAResize(
        id, pump,
        [&] { window.resize(ToolkitScreen::kResizedWidth, ToolkitScreen::kResizedHeight); },
        0x804000, 0x004080);

    // Forgotten already: kivo holds nothing of the window that Qt now destroys.
    EXPECT_FALSE(kivo::GL::ForgetWindow(kivo::NativeWindow::X11(screen.Display(), id)));
    window.destroy();
    pump();
}

} // namespace
