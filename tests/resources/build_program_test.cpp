// KIVO::BuildProgram: any set of stages into a linked program, or a
// ShaderBuildError that names the stage, its log and the lines, with nothing
// left behind; and AttachShaderSource refusing a kind that is no stage.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo {
namespace {

constexpr const char* vertex = R"(#version 330 core
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
constexpr const char* fragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
)";
// Line 4 uses a name that does not exist, line 5 adds a float to a vec3.
constexpr const char* badFragment = R"(#version 330 core
out vec4 colour;
void main() {
    colour = missing;
    vec3 v = 1.0 + vec2(1.0);
}
)";
// Compiles, but has no main: the link fails.
constexpr const char* unlinkedFragment = R"(#version 330 core
out vec4 colour;
void paint() { colour = vec4(1.0); }
)";
// Each work group runs four invocations, and each invocation writes three times its global index
// into its own element, so no two write the same place.
constexpr const char* compute = R"(#version 430 core
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u; }
)";

class BuildProgram : public testing::HeadlessTest {
protected:
    void SetUp() override {
        // The base class has to run first, as reading errors needs the current context. One call
        // returns a single error flag, hence the loop; an error left over from earlier would
        // otherwise be blamed on the test.
        HeadlessTest::SetUp();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // No program or shader object is left among the first names.
    static void ExpectNothingLeft() {
        // Only names 1 to 63 are probed. A shader that is flagged for deletion but still attached
        // counts as a shader here, so a test must delete its own program before calling this.
        for (GLuint name = 1; name < 64; ++name) {
            EXPECT_FALSE(glIsProgram(name)) << "program " << name << " was left";
            EXPECT_FALSE(glIsShader(name)) << "shader " << name << " was left";
        }
    }

    // The ShaderBuildError `stages` throw (fails the test when none).
    static ShaderBuildError Failure(std::initializer_list<ShaderStage> stages) {
        try {
            KIVO::BuildProgram(stages);
        } catch (const ShaderBuildError& e) {
            return e;
        }
        // This marks the test as failed without leaving the function, which still has to return
        // something. The placeholder's stage of 0 is also what a failed link reports, so the
        // recorded failure is what tells the two apart.
        ADD_FAILURE() << "no ShaderBuildError";
        return ShaderBuildError(0, "");
    }
};

TEST_F(BuildProgram, LinksTheStagesAndKeepsOnlyTheProgram) {
    ::testing::internal::CaptureStdout();
    const std::uint32_t program =
        KIVO::BuildProgram({{GL::VERTEX_SHADER, vertex}, {GL::FRAGMENT_SHADER, fragment}});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(program, 0u);
    EXPECT_EQ(GL::GetProgramiv(program, GL::LINK_STATUS), 1);
    EXPECT_EQ(GL::GetProgramiv(program, GL::ATTACHED_SHADERS), 2);
    // Its shaders are flagged for deletion: they go with the program.
    GLuint shaders[2] = {};
    // Deleting an attached shader only flags it, so both shaders can still be listed and queried
    // until the program is gone.
    glGetAttachedShaders(program, 2, nullptr, shaders);
    for (const GLuint shader : shaders) {
        EXPECT_EQ(GL::GetShaderiv(shader, GL::DELETE_STATUS), 1);
    }
    GL::DeleteProgram(program);
    ExpectNothingLeft();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BuildProgram, BuildsAComputeProgramThatRuns) {
    const std::uint32_t program = KIVO::BuildProgram({{GL::COMPUTE_SHADER, compute}});
    const std::uint32_t buffer = GL::CreateBuffer();
    GL::BindBuffer(GL::SHADER_STORAGE_BUFFER, buffer);
    // Two groups of four invocations write eight 4-byte values, 32 bytes in all. The buffer goes
    // to index 0 below because the shader declares its block at binding 0.
    GL::BufferData(GL::SHADER_STORAGE_BUFFER, 8 * 4, nullptr, GL::DYNAMIC_DRAW);
    GL::BindBufferBase(GL::SHADER_STORAGE_BUFFER, 0, buffer);
    GL::UseProgram(program);
    GL::DispatchCompute(2, 1, 1);
    // Shader writes to a storage buffer are not ordered with later reads by themselves; without
    // this barrier the read-back could miss them.
    GL::MemoryBarrier_(GL::BUFFER_UPDATE_BARRIER_BIT);
    std::uint32_t values[8] = {};
    GL::GetBufferSubData(GL::SHADER_STORAGE_BUFFER, 0, sizeof values, values);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(values[i], i * 3) << i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BuildProgram, AFailedStageIsThrownWithItsLogAndLinesAndNothingIsLeft) {
    ::testing::internal::CaptureStdout();
    const ShaderBuildError e =
        Failure({{GL::VERTEX_SHADER, vertex}, {GL::FRAGMENT_SHADER, badFragment}});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), ""); // nothing is printed
    EXPECT_EQ(e.stage(), GL::FRAGMENT_SHADER);
    EXPECT_NE(e.log().find("missing"), std::string::npos) << e.log();
    // Fatal, because taking the front of an empty list is undefined.
    ASSERT_FALSE(e.lines().empty()) << e.log();
    EXPECT_EQ(e.lines().front(), 4) << e.log();
    const std::string what = e.what();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The message stops at "line" since the driver's log decides which numbers follow.
    EXPECT_EQ(what.rfind("KIVO::BuildProgram(): the fragment stage does not compile (line", 0), 0u)
        << what;
    EXPECT_NE(what.find(e.log().substr(0, 20)), std::string::npos) << what;
    ExpectNothingLeft();
}

TEST_F(BuildProgram, AFailedLinkIsThrownWithTheProgramLogAndNothingIsLeft) {
    const ShaderBuildError e =
        Failure({{GL::VERTEX_SHADER, vertex}, {GL::FRAGMENT_SHADER, unlinkedFragment}});
    // Stage 0 stands for the link: both shaders compiled, so no single stage is at fault.
    EXPECT_EQ(e.stage(), 0u);
    EXPECT_FALSE(e.log().empty());
    EXPECT_EQ(std::string(e.what()).rfind("KIVO::BuildProgram(): the program does not link: ", 0),
              0u)
        << e.what();
    ExpectNothingLeft();
}

TEST_F(BuildProgram, RefusesNoStagesAndAKindThatIsNoStageBeforeAnyCall) {
    EXPECT_THROW(KIVO::BuildProgram(std::span<const ShaderStage>{}), std::invalid_argument);
    try {
        // The valid vertex stage comes first on purpose: the bad kind behind it must be found
        // before the first shader is created, or the checks below would see a leftover object. The
        // message gives the kind in hexadecimal.
        KIVO::BuildProgram({{GL::VERTEX_SHADER, vertex}, {GL::TEXTURE_2D, fragment}});
        ADD_FAILURE() << "TEXTURE_2D was taken for a stage";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).rfind("KIVO::BuildProgram(): 0x0DE1 is no shader stage", 0),
                  0u)
            << e.what();
    }
    ExpectNothingLeft();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BuildProgram, AttachShaderSourceRefusesAKindThatIsNoStage) {
    const GLuint program = glCreateProgram();
    // Besides 0 and a texture target, the list has two constants that name kinds of OpenGL objects
    // but no shader stage. Both overloads, text and bytes, must refuse each of them.
    for (const std::uint32_t kind : {0u, GL::TEXTURE_2D, GL::PROGRAM, GL::SHADER}) {
        EXPECT_THROW(KIVO::AttachShaderSource(program, kind, fragment), std::invalid_argument)
            << kind;
        const std::uint8_t bytes[] = {'x'};
        EXPECT_THROW(KIVO::AttachShaderSource(program, kind, std::span<const std::uint8_t>(bytes)),
                     std::invalid_argument)
            << kind;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // OpenGL was not called
    // Every stage is still accepted.
    EXPECT_FALSE(KIVO::AttachShaderSource(program, GL::VERTEX_SHADER, vertex).has_value());
    // Source that does not compile is no exception in this function: it returns a value, where
    // success returns an empty optional.
    EXPECT_TRUE(KIVO::AttachShaderSource(program, GL::FRAGMENT_SHADER, badFragment).has_value());
}

// The line numbers of the log forms drivers write.
TEST(ShaderBuildErrorLines, AreReadFromEachDriversLogForm) {
    struct Case {
        const char* log;
        std::vector<std::int32_t> lines;
    };
    const Case cases[] = {
        {"0:4(14): error: `missing' undeclared\n0:5(11): error: type mismatch\n", {4, 5}},
        {"0(12) : error C1008: undefined variable \"missing\"\n0(3) : warning C7022\n", {3, 12}},
        {"ERROR: 0:7: 'missing' : undeclared identifier\nERROR: 1 compilation errors.", {7}},
        {"0:9(1): error: a\n0:9(20): error: b\n", {9}},
        {"error: linking with uncompiled shader\n", {}},
        {"", {}},
        {"12345678901234:5(1): error\n", {}}, // no source number that long
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShaderBuildError::LinesOf(c.log), c.lines) << c.log;
    }
    // The log's closing newline does not appear in the message.
    EXPECT_STREQ(ShaderBuildError(GL::COMPUTE_SHADER, "0:2(3): error: x\n").what(),
                 "KIVO::BuildProgram(): the compute stage does not compile (line 2): 0:2(3): "
                 "error: x");
}

} // namespace
} // namespace kivo
