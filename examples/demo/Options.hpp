// Command line of the demo: what to draw, how long, and where the picture goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct Options {
    int width = 800;
    int height = 600;
    // Frames to draw; headless runs default to 120, window runs go on until closed.
    std::optional<std::int64_t> frames;
    // Where the last frame is saved; a window run saves only when --out is given.
    std::string out = "out/demo.png";
    bool outGiven = false;
    bool window = false;
    // Which window system a window run uses on Linux (--x11, --wayland).
    enum class WindowSystem { Automatic, X11, Wayland } windowSystem = WindowSystem::Automatic;
    // A window run with --frames keeps showing the last frame until it is closed.
    bool hold = false;
    bool help = false;
    std::string texture;
};

// Either the options, or a one-line message saying what was wrong with the command line.
struct ParseResult {
    Options options;
    std::string error;
};

// Parses argv[1..]; `defaultTexture` is the texture used when --texture is not given.
ParseResult ParseOptions(const std::vector<std::string_view>& args, std::string defaultTexture);

// The text that --help prints.
std::string HelpText();

} // namespace demo
