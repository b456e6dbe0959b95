// The default, headless run of the demo: its picture against a committed reference, its
// summary line, its defaults; and the texture generator against the committed texture.
#include <gtest/gtest.h>

#include <regex>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"
#include "ImageCompare.hpp"

namespace kivo::testing {
namespace {

// The reference picture is the demo's own output on Mesa's llvmpipe:
//   kivo_demo --size 160x120 --frames 30 --out tests/examples/data/demo-160x120-30.png
// Rendering is deterministic there; the tolerance leaves room for another CPU's code path
// or Mesa version, but not for a broken stage: a wrong matrix moves the torus, wrong
// normals change every face's light, a missing texture changes every face's colour.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.01;

const std::regex kSummary(R"(kivo_demo: (\d+) frames at (\d+)x(\d+), mean \d+\.\d\d ms, )"
                          R"(p95 \d+\.\d\d ms, renderer \S.*\n)");

TEST(DemoHeadless, MatchesReferencePicture) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const std::string out = (dir / "demo.png").string();
    const ChildExit run =
        RunChild({kDemo, "--size", "160x120", "--frames", "30", "--out", out}, dir.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, kSummary)) << run.out;
    EXPECT_EQ(summary[1], "30");
    EXPECT_EQ(summary[2], "160");
    EXPECT_EQ(summary[3], "120");

    const Picture got = LoadPicture(out);
    const Picture want = LoadPicture(SourceDir() / "tests/examples/data/demo-160x120-30.png");
    ASSERT_EQ(got.width, 160);
    ASSERT_EQ(got.height, 120);
    const PictureDifference difference = Compare(got, want, kChannelTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare) << difference.Describe();
}

TEST(DemoHeadless, DefaultsTo120FramesAt800x600IntoOutDemoPng) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const ChildExit run = RunChild({kDemo}, dir.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, kSummary)) << run.out;
    EXPECT_EQ(summary[1], "120");
    EXPECT_NE(run.out.find("out/demo.png"), std::string::npos) << run.out;
    const Picture picture = LoadPicture(dir / "out/demo.png");
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(picture.height, 600);
}

TEST(DemoHeadless, MissingTextureIsAClearError) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const std::string missing = (dir / "no-such-texture.png").string();
    const ChildExit run =
        RunChild({kDemo, "--frames", "1", "--size", "8x8", "--texture", missing}, dir.Path());
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.starts_with("kivo_demo: ")) << run.err;
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
}

TEST(TextureGenerator, WritesTheCommittedTexture) {
    KIVO_REQUIRE_PROGRAM(kTextureGen);
    ScratchDir dir;
    const std::string out = (dir / "texture.png").string();
    const ChildExit run = RunChild({kTextureGen, out}, dir.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture made = LoadPicture(out);
    const Picture committed = LoadPicture(SourceDir() / "examples/demo/texture.png");
    ASSERT_EQ(made.width, committed.width);
    ASSERT_EQ(made.height, committed.height);
    EXPECT_EQ(made.bgra, committed.bgra) << "regenerate examples/demo/texture.png with "
                                            "kivo_texture_gen";
}

} // namespace
} // namespace kivo::testing
