// A Qt5 QWindow: kivo draws into its winId() and follows a resize.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include "kivo/GL.hpp"
#include "toolkits/ToolkitScreen.hpp"

namespace {

using kivo::testing::ToolkitScreen;

TEST(Qt5Window, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    int argc = 1;
    char name[] = "kivo";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    QWindow window;
    window.resize(64, 48);
    window.show();
    auto pump = [] { QGuiApplication::processEvents(); };
    const auto id = static_cast<unsigned long>(window.winId());
    ASSERT_TRUE(screen.WaitFor(id, 64, 48, pump));
    screen.DrawAndExpect(id, 64, 48, 0x808000);

    window.resize(96, 80);
    ASSERT_TRUE(screen.WaitFor(id, 96, 80, pump));
    screen.DrawAndExpect(id, 96, 80, 0x008080);

    kivo::GL::ForgetWindow(kivo::NativeWindow::X11(screen.Display(), id));
}

} // namespace
