// What the tests of the demo's window runs (X11, Win32, Wayland) compare the
// window with: the headless run's picture of the same frames, and the
// committed golden frame as a screen shows it.
#pragma once

#include <filesystem>
#include <string>

#include "ImageCompare.hpp"

namespace kivo::testing {

// A window run and a headless run of the same frames draw the same pixels on llvmpipe.
inline constexpr int kChannelTolerance = 8;
inline constexpr double kDifferingShare = 0.002;
// The on-screen frame against the committed headless picture: the headless test's bounds.
inline constexpr int kGoldenChannelTolerance = 24;
inline constexpr double kGoldenDifferingShare = 0.01;

// The headless picture of the first `frames` frames at `size` ("WxH"), made by a
// run of the demo in the folder `scratch` (the test fails when the run does).
Picture HeadlessPicture(const std::filesystem::path& scratch, const std::string& size,
                        const std::string& frames);

// The committed golden frame (160 x 120, frame 30), opaque as a screen shows it.
Picture GoldenOnScreen();

} // namespace kivo::testing
