// The frames of a --window run, whatever the window system: each one drawn,
// the last one saved when --out is given, presented and timed.
#pragma once

#include <chrono>
#include <cstdint>

#include "FrameStats.hpp"
#include "Options.hpp"

namespace demo {

class Scene;

class WindowFrames {
public:
    // Starts timing the first frame; room for the --frames times (or 4096).
    explicit WindowFrames(const Options& options);

    // Whether `frame` is the last one: the frame after a quit request, or the
    // --frames'th.
    bool IsLast(std::int64_t frame, bool quit) const;

    // Draws `frame` at width x height, saves it to --out before presenting it
    // when it is the last one, presents it and records the time since the
    // previous frame was presented.
    void Present(Scene& scene, std::int64_t frame, bool last, int width, int height);

    // The summary line of the run (PrintSummary).
    void PrintSummary(int width, int height) const;

private:
    const Options& options_;
    FrameStats stats_;
    std::chrono::steady_clock::time_point frameStart_;
};

} // namespace demo
