// What every toolkit test does with the toolkit's window: kivo draws a frame
// into it, and the test reads what the X server shows after the swap. Each
// test has an X server of its own (windows of parallel tests never overlap),
// and its own Xlib connection to it: an X11 window id is the same on every
// connection to its server, so kivo needs nothing of the toolkit's own.
// Xlib is not included here (its macros would break gtest's names).
#pragma once

#include <functional>
#include <string>

#include "support/X11Windows.hpp"

namespace kivo::testing {

class ToolkitScreen {
public:
    // Starts the private X server and points DISPLAY (and the toolkits' backend
    // choices) at it: make it before the toolkit starts.
    ToolkitScreen();
    ~ToolkitScreen();
    ToolkitScreen(const ToolkitScreen&) = delete;
    ToolkitScreen& operator=(const ToolkitScreen&) = delete;

    // Empty when the screen is ready, else why not (for ASSERT/GTEST_SKIP).
    const std::string& Problem() const noexcept { return problem_; }
    _XDisplay* Display() const noexcept { return display_; }

    // The Xlib connection kivo is handed the windows with: the screen's own
    // (the default) or the toolkit's. What the test reads back always goes
    // through the screen's own.
    void DrawThrough(_XDisplay* connection) noexcept { kivo_ = connection; }

    // Runs `pump` (the toolkit's event loop, once) until the X server shows
    // `window` mapped at width x height; false after about five seconds.
    bool WaitFor(unsigned long window, int width, int height, const std::function<void()>& pump);

    // Runs `pump` until the X server no longer lists `window` among the root
    // window's children (a toolkit sends its destroy request when it flushes);
    // false after about five seconds.
    bool WaitUntilGone(unsigned long window, const std::function<void()>& pump);

    // One frame into `window`: GL::Init on the first, GL::MakeCurrent after;
    // a viewport of width x height, a clear to `rgb` (0xRRGGBB), a swap. Then
    // expects the X server to show `rgb` at the window's centre and far corner
    // (after the drawing connection's requests are done, when it is not the
    // screen's own: two connections' requests are not ordered).
    void DrawAndExpect(unsigned long window, int width, int height, unsigned long rgb);

    // What every toolkit's window goes through: shown at kWidth x kHeight and
    // drawn `first`; resized by `resize` to kResizedWidth x kResizedHeight and
    // drawn `second`; then forgotten by kivo (before the toolkit destroys
    // it). Fails the test when the window
    // does not show at a size.
    void DrawFollowingAResize(unsigned long window, const std::function<void()>& pump,
                              const std::function<void()>& resize, unsigned long first,
                              unsigned long second);

    static constexpr int kWidth = 64, kHeight = 48;
    static constexpr int kResizedWidth = 96, kResizedHeight = 80;

private:
    PrivateXServer server_;
    _XDisplay* display_ = nullptr;
    _XDisplay* kivo_ = nullptr; // the connection in kivo's handles
    unsigned long drawn_ = 0;   // the window GL::Init was made on
    std::string problem_;
};

} // namespace kivo::testing
