// The default run: no display server, an offscreen window, a PNG of the last frame.
#include <cstdio>
#include <stdexcept>

#include "Run.hpp"
#include "Scene.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

namespace demo {

using kivo::GL;

int RunHeadless(const Options& options) {
    kivo::OffscreenWindow window(options.width, options.height);
    const auto [hdc, context] = GL::Init(window.Handle());
    if (hdc == 0 || context == 0) {
        throw std::runtime_error("GL::Init() could not make a context current on the "
                                 "offscreen window");
    }
    Scene scene(options.texture, options.width, options.height);

    const std::int64_t frames = options.frames.value_or(120);
    FrameStats stats(static_cast<std::size_t>(frames));
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        scene.Draw(frame);
        // An offscreen surface presents nothing, so wait for the rasteriser instead:
        // the frame time is the time to draw the frame.
        GL::Finish();
        stats.Add(MillisecondsSince(start));
        if (frame + 1 == frames) {
            SaveFrame(options.width, options.height, options.out);
        }
        GL::SwapBuffers();
    }
    PrintSummary(stats, options.width, options.height);
    std::printf("kivo_demo: saved frame %lld to %s\n", static_cast<long long>(frames),
                options.out.c_str());
    return 0;
}

} // namespace demo
