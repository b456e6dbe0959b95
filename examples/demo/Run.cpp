/*
 * Times a frame, saves it and reports on the run. SaveFrame and PrintSummary work on the current
 * OpenGL context, so call them while it is still bound.
 */
#include "Run.hpp"

#include <GL/gl.h>

#include <cstdio>
#include <filesystem>

#include "kivo/Drawing.hpp"
#include "kivo/KIVO.hpp"

namespace demo {

// The double-based duration keeps fractions: 1500 microseconds come back as 1.5.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void SaveFrame(int width, int height, const std::string& path) {
    kivo::Bitmap frame = kivo::KIVO::ReadPixels(0, 0, width, height);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name such as demo.png has an empty parent, so there is no folder to create.
    if (!parent.empty()) {
        std::filesystem::create_directories(parent);
    }
    frame.Save(path);
}

void PrintSummary(const FrameStats& stats, int width, int height) {
    // kivo wraps no string query; the renderer name comes straight from OpenGL.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null when it fails, and %s must not be given a null pointer.
    std::printf("kivo_demo: %zu frames at %dx%d, mean %.2f ms, p95 %.2f ms, renderer %s\n",
                stats.Count(), width, height, stats.Mean(), stats.Percentile(0.95),
                renderer != nullptr ? renderer : "(unknown)");
}

} // namespace demo
