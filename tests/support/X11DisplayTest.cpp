#include "support/X11DisplayTest.hpp"

#include <X11/Xlib.h>

#include "kivo/GL.hpp"

namespace kivo::testing {

void X11DisplayTest::SetUp() {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X display: run the tests under xvfb-run (make test)";
}

void X11DisplayTest::TearDown() {
    GL::Shutdown();
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

} // namespace kivo::testing
