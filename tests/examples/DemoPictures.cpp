/*
 * Supplies the two reference pictures for the window tests: one drawn by running the demo as a
 * child process, one loaded from the source tree.
 */
#include "DemoPictures.hpp"

#include <gtest/gtest.h>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"

namespace kivo::testing {

Picture HeadlessPicture(const std::filesystem::path& scratch, const std::string& size,
                        const std::string& frames) {
    const std::string out = (scratch / ("headless-" + size + "-" + frames + ".png")).string();
    const ChildExit run =
        RunChild({kDemo, "--size", size, "--frames", frames, "--out", out}, scratch);
    EXPECT_EQ(run.code, 0) << run.err;
    return LoadPicture(out);
}

Picture GoldenOnScreen() {
    Picture golden = LoadPicture(SourceDir() / "tests/examples/data/demo-160x120-30.png");
    // Byte 3 of each pixel is alpha. Screenshots read as opaque, so any other stored alpha would
    // count as a difference.
    for (std::size_t at = 3; at < golden.bgra.size(); at += 4) {
        golden.bgra[at] = 255;
    }
    return golden;
}

} // namespace kivo::testing
