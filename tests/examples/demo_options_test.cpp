// The demo's command line: --help, and a one-line error with exit code 2 for anything wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>

#include "ChildProcess.hpp"
#include "DemoPaths.hpp"

namespace kivo::testing {
namespace {

TEST(DemoOptions, HelpListsEveryOption) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    const ChildExit run = RunChild({kDemo, "--help"}, dir.Path());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--size WxH", "--frames N", "--out PATH", "--window", "--help"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " missing from\n"
                                                           << run.out;
    }
    // Without --out the demo writes out/demo.png, so a missing `out` directory shows that nothing
    // was saved.
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "--help must not render";
}

// One rejected command line: the arguments after the program name, and a piece of text the error
// must contain.
struct BadCommandLine {
    std::vector<std::string> args;
    std::string named; // what the message must quote
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case. The brackets keep empty arguments visible: --out with an empty path prints as
// [--out][].
void PrintTo(const BadCommandLine& c, std::ostream* os) {
    for (const std::string& arg : c.args) {
        *os << '[' << arg << ']';
    }
}

class DemoBadCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(DemoBadCommandLine, IsOneLineErrorWithExitCode2) {
    KIVO_REQUIRE_PROGRAM(kDemo);
    ScratchDir dir;
    std::vector<std::string> argv = {kDemo};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const ChildExit run = RunChild(argv, dir.Path());
    // 2 stands for a wrong command line; a failure during the run, such as a missing texture,
    // exits with 1.
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("kivo_demo: ")) << run.err;
    // One newline in total, together with the check that the text ends in one, proves that the
    // message is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
    EXPECT_NE(run.err.find(GetParam().named), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "a bad command line must not render";
}

// The cases cover unknown options, missing and malformed values, and options that depend on each
// other. 99999999999999999999 does not fit in 64 bits, so it must be rejected rather than wrapped.
// "--size=x" expects only 'x' to be quoted, so the value is split off at the equals sign. The two
// --hold cases each leave out one of the two options it needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemoBadCommandLine,
    ::testing::Values(
        BadCommandLine{{"--bogus"}, "'--bogus'"}, BadCommandLine{{"-x"}, "'-x'"},
        BadCommandLine{{"picture.png"}, "'picture.png'"},
        BadCommandLine{{"--size"}, "--size needs a value"},
        BadCommandLine{{"--size", "800"}, "'800'"}, BadCommandLine{{"--size", "0x600"}, "'0x600'"},
        BadCommandLine{{"--size", "800x600x2"}, "'800x600x2'"},
        BadCommandLine{{"--size", "-8x8"}, "'-8x8'"},
        BadCommandLine{{"--size", "16385x2"}, "'16385x2'"}, BadCommandLine{{"--size=x"}, "'x'"},
        BadCommandLine{{"--frames", "0"}, "'0'"}, BadCommandLine{{"--frames", "12abc"}, "'12abc'"},
        BadCommandLine{{"--frames", "99999999999999999999"}, "'99999999999999999999'"},
        BadCommandLine{{"--frames", "10", "--out"}, "--out needs a value"},
        BadCommandLine{{"--out", ""}, "--out needs a non-empty path"},
        BadCommandLine{{"--window=yes"}, "--window takes no value"},
        BadCommandLine{{"--window", "--hold"}, "--hold needs --window and --frames"},
        BadCommandLine{{"--frames", "3", "--hold"}, "--hold needs --window and --frames"}),
    [](const ::testing::TestParamInfo<BadCommandLine>& info) {
        // "4_size_800": the case number and its arguments, letters and digits only.
        std::string name = std::to_string(info.index);
        for (const std::string& arg : info.param.args) {
            name += '_';
            for (char c : arg) {
                // GoogleTest accepts only letters, digits and underscores here, so case 9,
                // "--size=x", becomes "9___size_x". The leading index keeps names unique even when
                // different arguments turn into the same text.
                name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
            }
        }
        return name;
    });

} // namespace
} // namespace kivo::testing
