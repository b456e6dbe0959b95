/*
 * Turns the argument list into Options in one left-to-right pass that stops at the first mistake
 * and reports it in ParseResult::error. Each argument is split into a name and, where the option
 * takes one, a value, which a chain of comparisons then checks and stores. When an option with a
 * value is repeated, the last one wins. --help is only recorded, so a mistake after it still
 * yields an error.
 */
#include "Options.hpp"

#include <charconv>

namespace demo {
namespace {

// Both limits are also written out in the error messages of ParseOptions, so change them together.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxFrames = 1'000'000'000;

// Whole decimal number in [lo, hi] making up all of `text`.
std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading space or plus sign and stops at the first character that is
    // not part of the number, so "12px" leaves ptr short of end. A number too large for 64 bits is
    // reported through ec.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < lo || value > hi) {
        return std::nullopt;
    }
    return value;
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '\'').append(text).append(1, '\'');
    return quoted;
}

} // namespace

// The defaults quoted here are plain text: the size and the output path have to match the
// initialisers in Options, and the 120 frames the fallback in RunHeadless.
std::string HelpText() {
    return "usage: kivo_demo [options]\n"
           "Draws a lit, textured, rotating torus with kivo. Without --window it renders\n"
           "headless (no display server needed) and saves the last frame as a PNG.\n"
           "\n"
           "options:\n"
           "  --size WxH        frame size in pixels (default 800x600)\n"
           "  --frames N        frames to draw (default 120; in a window: until closed)\n"
           "  --out PATH        PNG file for the last frame (default out/demo.png;\n"
           "                    in a window only saved when given)\n"
#if defined(_WIN32)
           "  --window          draw in a Win32 window; Esc or closing it quits\n"
#else
           "  --window          draw in a window; Esc or closing it quits: a Wayland\n"
           "                    surface when $WAYLAND_DISPLAY is set, an X11 window on\n"
           "                    $DISPLAY otherwise\n"
           "  --wayland, --x11  draw in a window of that window system (implies --window)\n"
#endif
           "  --hold            with --window and --frames: keep showing the last frame\n"
           "                    until Esc or closing the window\n"
           "  --texture PATH    PNG texture to put on the torus (default: the demo's own)\n"
           "  --help            show this text\n";
}

ParseResult ParseOptions(const std::vector<std::string_view>& args, std::string defaultTexture) {
    ParseResult result;
    Options& o = result.options;
    o.texture = std::move(defaultTexture);
    // Sets the error on the shared result and returns a copy of it, so `return fail(...)` ends the
    // parse; the options read up to then stay filled in.
    auto fail = [&](std::string message) {
        result.error = "kivo_demo: " + std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Only the first '=' splits, so --out=a=b.png has the value a=b.png. An argument without
        // the leading dashes is left whole even if it contains '='.
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const bool takesValue =
            name == "--size" || name == "--frames" || name == "--out" || name == "--texture";
        if (!takesValue && inlineValue) {
            return fail(std::string(name) + " takes no value");
        }
        std::string_view value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument as it stands, even one that starts with a dash. The
                // increment keeps the loop from reading it again as an option.
                value = args[++i];
            } else {
                return fail(std::string(name) + " needs a value (see --help)");
            }
        }

        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--window") {
            o.window = true;
        } else if (name == "--x11" || name == "--wayland") {
#if defined(_WIN32)
            return fail(std::string(name) + " is for Linux: Windows draws Win32 windows");
#else
            const auto asked =
                name == "--x11" ? Options::WindowSystem::X11 : Options::WindowSystem::Wayland;
            // Repeating the same choice is accepted; only the opposite one is refused.
            if (o.windowSystem != Options::WindowSystem::Automatic && o.windowSystem != asked) {
                return fail("--x11 and --wayland exclude each other");
            }
            o.windowSystem = asked;
            o.window = true;
#endif
        } else if (name == "--hold") {
            o.hold = true;
        } else if (name == "--size") {
            const auto x = value.find('x');
            // Without an 'x' this takes the whole text, and h stays empty, so the size is refused.
            // "800x600x2" splits at the first 'x' and fails because "600x2" is not a number.
            auto w = ParseNumber(value.substr(0, x), 1, kMaxSide);
            auto h = x == std::string_view::npos ? std::nullopt
                                                 : ParseNumber(value.substr(x + 1), 1, kMaxSide);
            if (!w || !h) {
                return fail("--size: " + Quoted(value) +
                            " is not WIDTHxHEIGHT with sides from 1 to 16384");
            }
            o.width = static_cast<int>(*w);
            o.height = static_cast<int>(*h);
        } else if (name == "--frames") {
            o.frames = ParseNumber(value, 1, kMaxFrames);
            // An empty `frames` otherwise means that the option was not given, so a refused number
            // must end the parse here.
            if (!o.frames) {
                return fail("--frames: " + Quoted(value) +
                            " is not a whole number from 1 to 1000000000");
            }
        } else if (name == "--out" || name == "--texture") {
            if (value.empty()) {
                return fail(std::string(name) + " needs a non-empty path");
            }
            (name == "--out" ? o.out : o.texture) = std::string(value);
            // Once set it stays set, so a later --texture does not clear it.
            o.outGiven = o.outGiven || name == "--out";
        } else if (name.starts_with("-")) {
            return fail("unknown option " + Quoted(name) + " (see --help)");
        } else {
            return fail("unexpected argument " + Quoted(name) + " (see --help)");
        }
    }
    // Checked after the loop so that --hold may come before the options it depends on. --x11 and
    // --wayland meet the window condition too, since they set `window`.
    if (o.hold && (!o.window || !o.frames)) {
        return fail("--hold needs --window and --frames");
    }
    return result;
}

} // namespace demo
