// kivo's demo: a lit, textured, rotating torus, headless into a PNG or in a window.
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "Options.hpp"
#include "Run.hpp"

int main(int argc, char** argv) {
    // Skips the program name. The views point into argv, which lives as long as main.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const demo::ParseResult parsed = demo::ParseOptions(args, KIVO_DEMO_TEXTURE);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        // Exit status 2 marks a command line that could not be parsed, 1 a run that threw.
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(demo::HelpText().c_str(), stdout);
        return 0;
    }
    // Window and headless runs report setup failures by throwing, which ends here as one line on
    // stderr.
    try {
        return parsed.options.window ? demo::RunWindow(parsed.options)
                                     : demo::RunHeadless(parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivo_demo: %s\n", e.what());
        return 1;
    }
}
