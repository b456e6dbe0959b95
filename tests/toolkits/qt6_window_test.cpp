// A Qt6 QWindow under the xcb platform: kivo draws into its winId() and follows
// a resize; kivo forgets the window before Qt destroys it.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <ostream>
#include <string>

#include "toolkits/ToolkitScreen.hpp"

#include "kivo/GL.hpp"

namespace {

using kivo::testing::ToolkitScreen;

struct Case {
    const char* name;
    QSurface::SurfaceType surface; // raster: Qt's default visual; OpenGL: one Qt's GLX chose
    bool qtsConnection;            // kivo handed Qt's own Xlib connection, or one of its own
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Qt6Window : public ::testing::TestWithParam<Case> {};

TEST_P(Qt6Window, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    int argc = 1;
    char name[] = "kivo";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    const auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    if (GetParam().qtsConnection) {
        ASSERT_NE(x11->display(), nullptr) << "Qt built without Xlib";
        screen.DrawThrough(x11->display());
    }

    QWindow window; // Qt paints nothing into it
    window.setSurfaceType(GetParam().surface);
    window.resize(ToolkitScreen::kWidth, ToolkitScreen::kHeight);
    window.show();
    auto pump = [] { QGuiApplication::processEvents(); };
    const auto id = static_cast<unsigned long>(window.winId());
    screen.DrawFollowingAResize(
        id, pump,
        [&] { window.resize(ToolkitScreen::kResizedWidth, ToolkitScreen::kResizedHeight); },
        0x804000, 0x004080);

    window.destroy();
    pump();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Qt6Window,
    ::testing::Values(Case{"Raster", QSurface::RasterSurface, false},
                      Case{"OpenGL", QSurface::OpenGLSurface, false},
                      Case{"OpenGLOnQtsConnection", QSurface::OpenGLSurface, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
