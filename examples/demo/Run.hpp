// The two ways the demo runs, and what they share: the summary line and the screenshot.
#pragma once

#include <chrono>

#include "FrameStats.hpp"
#include "Options.hpp"

namespace kivo {
class Bitmap;
}

namespace demo {

// Headless: an offscreen window, the given number of frames, the last one saved as PNG.
int RunHeadless(const Options& options);

// A window (on Linux a Wayland surface when $WAYLAND_DISPLAY is set, an X11 window
// on $DISPLAY otherwise, unless --wayland or --x11 says which; a Win32 window on
// Windows), drawn on Expose, a frame callback or WM_PAINT and continuously until
// Esc, closing the window, or the given number of frames.
int RunWindow(const Options& options);

#if !defined(_WIN32)
// The two window systems of RunWindow on Linux.
int RunX11Window(const Options& options);
int RunWaylandWindow(const Options& options);
#endif

// Milliseconds from `start` to now.
double MillisecondsSince(std::chrono::steady_clock::time_point start);

// Reads back the current frame (call before presenting it) and saves it as a PNG at
// `path`, creating the folders on the way.
void SaveFrame(int width, int height, const std::string& path);

// One line on stdout: frames, frame size, mean and 95th-percentile frame time, and the
// OpenGL renderer of the current context.
void PrintSummary(const FrameStats& stats, int width, int height);

} // namespace demo
