// The tables of how many values a query name has, checked against Mesa: each
// listed name is one OpenGL knows, and a query writes exactly that many values.
#include <algorithm>
#include <vector>

#include "GLTest.hpp"
#include "gl/ValueCounts.hpp"

using kivo::GL;
using kivo::detail::ValueCount;

namespace {

class ValueCounts : public kivo::testing::GLTest {};

// How many leading values `query` overwrites in a 32-value array, tried with two
// different fillings so that a written value equal to the filling still counts.
template <class T, class Query>
std::uint32_t Written(Query query) {
    std::uint32_t written = 0;
    for (const T fill : {T(-12345), T(98765)}) {
        std::vector<T> values(32, fill);
        query(values.data());
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            if (values[i] != fill) {
                written = std::max(written, i + 1);
            }
        }
    }
    return written;
}

// Each listed state value that Mesa answers writes exactly the listed count, as
// integers and as floats; the few it refuses (ARB_imaging's colour matrix)
// write nothing.
TEST_F(ValueCounts, StateValuesWriteTheirCount) {
    std::size_t answered = 0;
    for (const ValueCount& row : kivo::detail::StateValueCounts()) {
        const auto ints = Written<GLint>([&](GLint* v) { glGetIntegerv(row.pname, v); });
        if (glGetError() != GL_NO_ERROR) {
            EXPECT_EQ(ints, 0u) << std::hex << row.pname;
            continue;
        }
        ++answered;
        EXPECT_EQ(ints, row.count) << std::hex << row.pname;
        const auto floats = Written<GLfloat>([&](GLfloat* v) { glGetFloatv(row.pname, v); });
        EXPECT_EQ(floats, row.count) << std::hex << row.pname;
    }
    EXPECT_GT(answered, 500u);
}

// The other way round: every enumerant of OpenGL 1.0 to 4.6 that Mesa answers as
// a state value is in the table with the count Mesa writes (the *_FORMATS lists
// have their own test).
void ExpectEveryAnsweredStateValueListed() {
    constexpr std::uint32_t kCoreEnumerants[] = {
#include "CoreEnumerants.inc"
    };
    const auto table = kivo::detail::StateValueCounts();
    std::size_t answered = 0;
    for (const std::uint32_t pname : kCoreEnumerants) {
        const bool list = std::any_of(kivo::detail::StateValueLists().begin(),
                                      kivo::detail::StateValueLists().end(),
                                      [&](const auto& l) { return l.pname == pname; });
        const auto written = Written<GLint>([&](GLint* v) { glGetIntegerv(pname, v); });
        if (glGetError() != GL_NO_ERROR || list) {
            continue;
        }
        ++answered;
        EXPECT_EQ(kivo::detail::CountOf(table, pname, 16), written) << std::hex << pname;
    }
    EXPECT_GT(answered, 300u);
}

TEST_F(ValueCounts, EveryStateValueMesaAnswersIsListed) {
    ExpectEveryAnsweredStateValueListed();
}

// The same in a core profile context.
TEST(ValueCountsCore, EveryStateValueMesaAnswersIsListed) {
    kivo::OffscreenWindow window(16, 16);
    kivo::ContextOptions core;
    core.major = 3;
    core.minor = 2;
    core.profile = kivo::Profile::Core;
    ASSERT_NE(GL::Init(window.Handle(), core)[1], 0) << GL::LastError();
    ASSERT_EQ(GL::Version().profile, kivo::Profile::Core);
    while (glGetError() != GL_NO_ERROR) {
    }
    ExpectEveryAnsweredStateValueListed();
}

// The typed form takes one value for the single-valued ones the tutorials ask for.
TEST_F(ValueCounts, OneValueQueriesTakeOneElement) {
    for (const std::uint32_t pname :
         {GL::MAX_3D_TEXTURE_SIZE, GL::READ_BUFFER, GL::DRAW_BUFFER, GL::MAX_DRAW_BUFFERS,
          GL::STENCIL_FUNC, GL::TEXTURE_BINDING_CUBE_MAP, GL::MAX_UNIFORM_BLOCK_SIZE}) {
        std::int32_t one[1] = {-1};
        GL::GetIntegerv(pname, one);
        EXPECT_NE(one[0], -1) << std::hex << pname;
        float f[1] = {-1};
        GL::GetFloatv(pname, f);
    }
    std::int32_t two[2] = {};
    EXPECT_THROW(GL::GetIntegerv(GL::VIEWPORT, two), std::length_error);
    EXPECT_THROW(GL::GetIntegerv(0x1234u, two), std::length_error); // unknown: 16 needed
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ValueCounts, ListValuedStateWritesItsLength) {
    for (const auto& list : kivo::detail::StateValueLists()) {
        GLint length = -1;
        glGetIntegerv(list.length, &length);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << std::hex << list.length;
        std::vector<GLint> values(static_cast<std::size_t>(length) + 8, -12345);
        GL::GetIntegerv(list.pname, values);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << std::hex << list.pname;
        EXPECT_EQ(values[static_cast<std::size_t>(length)], -12345) << std::hex << list.pname;
    }
}

// A name OpenGL refuses for this object writes nothing, which the table may
// over-estimate; a name it answers must match.
template <class Query>
void CheckAgainst(std::span<const ValueCount> table, Query query) {
    for (const ValueCount& row : table) {
        const auto written = Written<GLint>([&](GLint* v) { query(row.pname, v); });
        if (glGetError() == GL_NO_ERROR) {
            EXPECT_EQ(written, row.count) << std::hex << row.pname;
        } else {
            EXPECT_EQ(written, 0u) << std::hex << row.pname;
        }
    }
}

TEST_F(ValueCounts, ShaderAndProgramParametersWriteTheirCount) {
    const std::uint32_t program =
        Program("#version 330\nvoid main() { gl_Position = vec4(0); }",
                "#version 330\nout vec4 c;\nvoid main() { c = vec4(1); }");
    const std::uint32_t shader = GL::CreateShader(GL::VERTEX_SHADER);
    GL::ShaderSource(shader, "#version 330\nvoid main() {}");
    GL::CompileShader(shader);
    CheckAgainst(kivo::detail::ShaderValueCounts(),
                 [&](GLenum pname, GLint* v) { glGetShaderiv(shader, pname, v); });
    CheckAgainst(kivo::detail::ProgramValueCounts(),
                 [&](GLenum pname, GLint* v) { glGetProgramiv(program, pname, v); });

    const std::uint32_t compute = glCreateProgram();
    const std::uint32_t kernel = glCreateShader(GL_COMPUTE_SHADER);
    GL::ShaderSource(kernel, "#version 430\nlayout(local_size_x = 2, local_size_y = 3) in;\n"
                             "void main() {}");
    GL::CompileShader(kernel);
    GL::AttachShader(compute, kernel);
    GL::LinkProgram(compute);
    ASSERT_EQ(GL::GetProgramiv(compute, GL_LINK_STATUS), 1);
    std::array<std::int32_t, 3> size{};
    GL::GetProgramiv(compute, GL_COMPUTE_WORK_GROUP_SIZE, size);
    EXPECT_EQ(size, (std::array<std::int32_t, 3>{2, 3, 1}));
}

TEST_F(ValueCounts, LightParametersTakeTheirCount) {
    for (const ValueCount& row : kivo::detail::LightValueCounts()) {
        const auto written =
            Written<GLfloat>([&](GLfloat* v) { glGetLightfv(GL_LIGHT0, row.pname, v); });
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << std::hex << row.pname;
        EXPECT_EQ(written, row.count) << std::hex << row.pname;
    }
}

} // namespace
