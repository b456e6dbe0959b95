// The demo's --window run where X11 has no display to open.
#include <gtest/gtest.h>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"

namespace kivo::testing {
namespace {

TEST(DemoWindowWithoutDisplay, IsAClearError) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const ChildExit run = RunChild({kDemo, "--window", "--frames", "1"}, dir.Path(), {"DISPLAY"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "kivo_demo: --window needs an X display, and DISPLAY is not set\n");
}

} // namespace
} // namespace kivo::testing
