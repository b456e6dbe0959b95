// The window system as the demo's window tests see it: the demo's window found
// by its process, what the screen shows in it, and what a user does to it. One
// implementation per platform (X11DemoScreen.cpp, Win32DemoScreen.cpp), so the
// tests in demo_window_test.cpp are written once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "ImageCompare.hpp"

namespace kivo::testing {

class DemoScreen {
public:
    // A top-level window of the screen; 0 is none.
    using WindowId = std::uintptr_t;

    virtual ~DemoScreen() = default;

    // The visible top-level window of process `pid`; waits up to 30 s, then 0.
    virtual WindowId FindWindowOf(pid_t pid) = 0;
    // Brings `window` above the windows of tests running beside this one, and
    // keeps its contents when it is covered all the same.
    virtual void Raise(WindowId window) = 0;
    // What the screen shows in the top-left width x height pixels of `window`'s
    // client area, read back from the window system after what was drawn has
    // reached it. The screen has no alpha: it reads as opaque. Empty on failure.
    virtual Picture Screenshot(WindowId window, int width, int height) = 0;
    // Resizes `window` so that its client area is width x height.
    virtual void Resize(WindowId window, int width, int height) = 0;
    // The Esc key pressed in `window`.
    virtual void SendEscape(WindowId window) = 0;
    // The close request of the window's title bar (the window manager's on X11).
    virtual void SendCloseRequest(WindowId window) = 0;
};

// The platform's screen, or null with `whyNot` saying why the tests cannot run
// here (no X display named). A screen named but not reached is a
// std::runtime_error.
std::unique_ptr<DemoScreen> OpenDemoScreen(std::string& whyNot);

} // namespace kivo::testing
