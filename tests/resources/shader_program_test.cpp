#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo {
namespace {

constexpr const char* goodVert = "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n";
constexpr const char* goodFrag = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
constexpr const char* badVert = "#version 120\nvoid main() { gl_Position = nonsense; }\n";
constexpr const char* badFrag = "#version 120\nvoid main() { gl_FragColor = 1.0 +; }\n";

// "vertえらー[" / "fragえらー[" spelled as UTF-8 bytes.
const std::string vertPrefix = "vert\xE3\x81\x88\xE3\x82\x89\xE3\x83\xBC[";
const std::string fragPrefix = "frag\xE3\x81\x88\xE3\x82\x89\xE3\x83\xBC[";
const std::string linkPrefix = "link\xE3\x81\x88\xE3\x82\x89\xE3\x83\xBC[";

// The info log of a program, read with the C form of glGetProgramInfoLog.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    GL::GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

class ShaderProgram : public testing::HeadlessTest {
protected:
    // The shaders attached to `program`.
    static std::vector<GLuint> Attached(GLuint program) {
        std::vector<GLuint> shaders(8);
        GLsizei count = 0;
        glGetAttachedShaders(program, 8, &count, shaders.data());
        shaders.resize(static_cast<std::size_t>(count));
        return shaders;
    }

    // No shader object exists that is not attached to some program: every
    // shader the builder made was deleted (attached ones are flagged).
    static void ExpectOnlyFlaggedShaders(std::size_t attached) {
        std::size_t alive = 0;
        for (GLuint name = 1; name < 64; ++name) {
            if (glIsShader(name)) {
                ++alive;
                GLint flagged = GL_FALSE;
                glGetShaderiv(name, GL_DELETE_STATUS, &flagged);
                EXPECT_EQ(flagged, GL_TRUE) << "shader " << name << " was not deleted";
            }
        }
        EXPECT_EQ(alive, attached);
    }

    // The log a fresh compile of `source` gives.
    static std::string LogOf(GLenum type, const char* source) {
        const GLuint scratch = glCreateProgram();
        std::optional<std::string> log = KIVO::AttachShaderSource(scratch, type, source);
        glDeleteProgram(scratch);
        EXPECT_TRUE(log.has_value());
        return log.value_or("");
    }

    static GLint LinkStatus(GLuint program) {
        GLint status = -1;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        return status;
    }
};

TEST_F(ShaderProgram, AttachReturnsNothingAndAttachesWhatCompiled) {
    const GLuint program = glCreateProgram();
    EXPECT_EQ(KIVO::AttachShaderSource(program, GL::VERTEX_SHADER, goodVert), std::nullopt);
    const std::string bytes = goodFrag;
    const std::vector<std::uint8_t> source(bytes.begin(), bytes.end());
    EXPECT_EQ(KIVO::AttachShaderSource(program, GL::FRAGMENT_SHADER,
                                       std::span<const std::uint8_t>(source)),
              std::nullopt);
    const std::vector<GLuint> attached = Attached(program);
    ASSERT_EQ(attached.size(), 2u);
    GLint type = 0;
    glGetShaderiv(attached[0], GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_VERTEX_SHADER);
    ExpectOnlyFlaggedShaders(2);
}

TEST_F(ShaderProgram, FailedCompileReturnsTheLogAndLeavesNoShader) {
    const GLuint program = glCreateProgram();
    const std::optional<std::string> log =
        KIVO::AttachShaderSource(program, GL::VERTEX_SHADER, badVert);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("nonsense"), std::string::npos) << *log;
    EXPECT_TRUE(Attached(program).empty());
    ExpectOnlyFlaggedShaders(0);
}

TEST_F(ShaderProgram, NonAsciiBecomesOneQuestionMark) {
    const GLuint program = glCreateProgram();
    // Inside a comment the stage compiles; in an identifier it does not.
    EXPECT_EQ(KIVO::AttachShaderSource(program, GL::VERTEX_SHADER,
                                       "#version 120\n// caf\u00e9 \u3048\n"
                                       "void main() { gl_Position = vec4(0.0); }\n"),
              std::nullopt);
    const std::optional<std::string> log = KIVO::AttachShaderSource(
        program, GL::FRAGMENT_SHADER,
        "#version 120\nvoid main() { float caf\u00e9 = 1.0; gl_FragColor = vec4(1.0); }\n");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find('?'), std::string::npos) << *log;
    EXPECT_EQ(Attached(program).size(), 1u);
}

TEST_F(ShaderProgram, LinkProgramPrintsNothingWhenBothStagesCompile) {
    ::testing::internal::CaptureStdout();
    const std::uint32_t program = KIVO::CreateLinkProgram(goodVert, goodFrag);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(Attached(program).size(), 2u);
    EXPECT_EQ(LinkStatus(program), GL_TRUE);
    ExpectOnlyFlaggedShaders(2);
}

TEST_F(ShaderProgram, LinkProgramPrintsOneLinePerFailedStage) {
    struct Case {
        const char* vert;
        const char* frag;
        std::size_t attached;
    };
    for (const Case& c :
         {Case{badVert, goodFrag, 1}, Case{goodVert, badFrag, 1}, Case{badVert, badFrag, 0}}) {
        std::string want;
        if (c.vert == badVert) {
            want += vertPrefix + LogOf(GL_VERTEX_SHADER, badVert) + "]\n";
        }
        if (c.frag == badFrag) {
            want += fragPrefix + LogOf(GL_FRAGMENT_SHADER, badFrag) + "]\n";
        }
        ::testing::internal::CaptureStdout();
        const std::uint32_t program = KIVO::CreateLinkProgram(c.vert, c.frag);
        // A program that then fails to link adds its own line.
        if (LinkStatus(program) == GL_FALSE) {
            want += linkPrefix + ProgramLog(program) + "]\n";
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), want);
        // Linked all the same: a program without a vertex or fragment stage may
        // even link; OpenGL decides, and the name comes back either way.
        EXPECT_TRUE(glIsProgram(program));
        EXPECT_EQ(Attached(program).size(), c.attached);
        EXPECT_NE(LinkStatus(program), -1);
        glDeleteProgram(program);
    }
    ExpectOnlyFlaggedShaders(0);
}

TEST_F(ShaderProgram, AProgramThatFailsToLinkPrintsItsLogAfterTheStages) {
    // Both stages compile; their interfaces disagree, so the link fails.
    const char* vert = "#version 120\nvarying vec3 v;\n"
                       "void main() { v = vec3(0.0); gl_Position = vec4(0.0); }\n";
    const char* frag = "#version 120\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }\n";
    ::testing::internal::CaptureStdout();
    const std::uint32_t program = KIVO::CreateLinkProgram(vert, frag);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(LinkStatus(program), GL_FALSE);
    EXPECT_FALSE(ProgramLog(program).empty());
    EXPECT_EQ(printed, linkPrefix + ProgramLog(program) + "]\n");
    EXPECT_EQ(GL::GetProgramInfoLog(program), ProgramLog(program));
    EXPECT_TRUE(glIsProgram(program)); // still returned
    glDeleteProgram(program);

    // A program that links prints nothing.
    ::testing::internal::CaptureStdout();
    const std::uint32_t good = KIVO::CreateLinkProgram(goodVert, goodFrag);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LinkStatus(good), GL_TRUE);
    EXPECT_EQ(GL::GetProgramInfoLog(good), ProgramLog(good));
}

// A driver that fails a stage without a log cannot be had from Mesa, so the
// compile status and log length answers are replaced for this test.
std::int32_t fakeLogLength = 0;
proc::glGetShaderiv realGetShaderiv = nullptr;
void KIVO_APIENTRY FailWithoutLog(std::uint32_t shader, std::uint32_t pname, std::int32_t* params) {
    if (pname == GL::COMPILE_STATUS) {
        *params = 0;
    } else if (pname == GL::INFO_LOG_LENGTH) {
        *params = fakeLogLength;
    } else {
        realGetShaderiv(shader, pname, params);
    }
}

TEST_F(ShaderProgram, FailureWithAnEmptyLogIsPresentAndPrintsBareBrackets) {
    realGetShaderiv = GL::glGetShaderiv;
    GL::glGetShaderiv = FailWithoutLog;
    const GLuint scratch = glCreateProgram();
    const std::optional<std::string> log =
        KIVO::AttachShaderSource(scratch, GL::VERTEX_SHADER, goodVert);
    ::testing::internal::CaptureStdout();
    const std::uint32_t program = KIVO::CreateLinkProgram(goodVert, goodFrag);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    GL::glGetShaderiv = realGetShaderiv;

    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(*log, "");
    EXPECT_EQ(printed, vertPrefix + "]\n" + fragPrefix + "]\n");
    EXPECT_TRUE(Attached(program).empty());
    ExpectOnlyFlaggedShaders(0);
}

TEST_F(ShaderProgram, ShaderIsDeletedWhenAnEntryPointIsMissing) {
    const auto saved = GL::glCompileShader;
    GL::glCompileShader = nullptr;
    const GLuint program = glCreateProgram();
    EXPECT_THROW(KIVO::AttachShaderSource(program, GL::VERTEX_SHADER, goodVert), MissingEntryPoint);
    GL::glCompileShader = saved;
    ExpectOnlyFlaggedShaders(0);
}

} // namespace
} // namespace kivo
