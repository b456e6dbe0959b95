/*
 * Decides when a run ends and times its frames: the loop asks IsLast, passes the answer to
 * Present, and PrintSummary reports the times collected there.
 */
#include "WindowFrames.hpp"

#include "Run.hpp"
#include "Scene.hpp"
#include "kivo/GL.hpp"

namespace demo {

WindowFrames::WindowFrames(const Options& options)
    : options_(options), stats_(options.frames ? static_cast<std::size_t>(*options.frames) : 4096),
      frameStart_(std::chrono::steady_clock::now()) {}

bool WindowFrames::IsLast(std::int64_t frame, bool quit) const {
    // Frames count from 0, so with --frames 3 the last is frame 2.
    return quit || (options_.frames && frame + 1 == *options_.frames);
}

void WindowFrames::Present(Scene& scene, std::int64_t frame, bool last, int width, int height) {
    scene.Draw(frame);
    // After the swap the back buffer's content is undefined, so saving comes first.
    if (last && options_.outGiven) {
        SaveFrame(width, height, options_.out);
    }
    kivo::GL::SwapBuffers();
    stats_.Add(MillisecondsSince(frameStart_));
    frameStart_ = std::chrono::steady_clock::now();
}

void WindowFrames::PrintSummary(int width, int height) const {
    demo::PrintSummary(stats_, width, height);
}

} // namespace demo
