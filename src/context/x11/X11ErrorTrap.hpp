// A scoped X error handler for the Xlib (and EGL) calls made on a window the
// application handed in, so that a bad or destroyed window is a failed result
// rather than the end of the process (Xlib's default handler exits).
#pragma once

#include <string>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own tag of Display

namespace kivo::detail {

// X error codes (X11 protocol).
inline constexpr int kBadWindow = 3;
inline constexpr int kBadDrawable = 9;

// While a trap exists, X errors of the requests that this thread sends on
// `display` from then on are caught by the trap; every other error (other
// connections, other threads, requests sent before) goes on to the handler the
// application had installed. One trap is open at a time in the process (the
// handler is process-wide): opening one waits for another thread's to close.
// Closing it waits for the X server to handle every request sent (as Sync) and
// puts the application's handler back. A trap opened while this thread already
// has one (on the same display) joins it: the outer one catches for both.
// "BadWindow (invalid Window parameter) on X_GetWindowAttributes": an X error
// of request `major`.`minor`, in Xlib's words (core requests by name).
std::string DescribeX11Error(_XDisplay* display, int code, int major, int minor);

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the X server to handle every request so far (XSync, one round
    // trip, left out when the latest request was answered already) and tells
    // whether one of those since the trap opened raised an error.
    bool Sync();
    // Whether an error of the trap's requests has been read so far. No call.
    bool Caught() const noexcept;
    // Closes the trap without waiting for the X server: the requests sent since
    // it opened stay watched for `window`, and an error of theirs that Xlib reads
    // later is kept for LateError instead of reaching the application. kivo's
    // handler stays installed (passing every other error on) until the server
    // has answered them and a trap closes, or the display closes. Look at the
    // connection after it: Xlib may meet an I/O error here.
    void CloseWithoutWaiting(unsigned long window) noexcept;

    // Takes the first late error kept for `window` of `display` (those Xlib has
    // read so far): its code (0 when none) and its description in `problem`.
    static int TakeLateError(_XDisplay* display, unsigned long window, std::string& problem);
    // Drops what is watched and kept for `display` (it is closing), and for
    // `window` alone when that is not 0 (kivo forgets it).
    static void Forget(_XDisplay* display, unsigned long window) noexcept;

    // The first error caught, 0 when none (BadWindow is 3, BadDrawable 9).
    int ErrorCode() const noexcept;
    // The first error caught, as "BadWindow (invalid Window parameter) on
    // X_GetWindowAttributes"; empty when none.
    std::string Describe() const;

private:
    _XDisplay* display_;
    bool outermost_;
    unsigned long watchedWindow_ = 0;
    unsigned long watchedEnd_ = 0;
};

} // namespace kivo::detail
