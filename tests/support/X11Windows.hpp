// Real X11 windows and private X servers for the context tests. Xlib is not
// included here (its macros would break gtest's names); its types are declared.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's Display
union _XEvent;    // NOLINT(bugprone-reserved-identifier): Xlib's XEvent

namespace kivo::testing {

// A size x size window on `display`, black, with backing store (tests run in
// parallel on one X server, so windows may cover each other), listening to
// Expose. With `firstExpose` it is mapped and the call waits for its first
// Expose event; without, it stays unmapped.
unsigned long MakeX11Window(_XDisplay* display, int size, _XEvent* firstExpose = nullptr);

// The window's pixel at (x, y) as 0xRRGGBB, as the X server shows it (XGetImage
// after XSync); ~0 when it cannot be read.
unsigned long PixelOnScreen(_XDisplay* display, unsigned long window, int x, int y);

// An Xvfb server of this process's own, started on a free display number and
// stopped (killed) with the object. `screen` is Xvfb's "WIDTHxHEIGHTxDEPTH".
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen = "320x240x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when Xvfb did not start.
    const std::string& Name() const noexcept { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The resident set size of this process in bytes (from /proc/self/statm).
std::size_t ResidentBytes();

// True in builds whose allocator keeps freed memory (AddressSanitizer,
// ThreadSanitizer): resident-size bounds say nothing there.
bool SanitizerAllocator();

} // namespace kivo::testing
