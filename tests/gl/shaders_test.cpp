// Shaders, programs and uniforms on a real context.
#include <vector>

#include "GLTest.hpp"

using kivo::GL;

namespace {

// Compiles, links and feeds small shaders through the GL operations, then reads the outcome back
// with plain gl calls, so that a wrapper is not checked only against itself. The two sources below
// are linked by the tests of locations and uniforms, while the others compile short sources of
// their own or need none. Uniform values go to the program in use, so those tests call UseProgram
// before setting one.
class Shaders : public kivo::testing::GLTest {};

const char* const kVertex = R"(#version 330
layout(location = 0) in vec3 position;
in vec2 uv;
uniform mat4 transform;
out vec2 coordinate;
void main() { coordinate = uv; gl_Position = transform * vec4(position, 1.0); })";

// Each uniform contributes to the output, because a linker may drop an unused one and its location
// would then be -1. The use of extra[1] keeps the second matrix of the array alive.
const char* const kFragment = R"(#version 330
uniform vec3 tint;
uniform vec4 colour;
uniform mat4 extra[2];
uniform sampler2D image;
in vec2 coordinate;
out vec4 fragment;
void main() {
    fragment = colour * vec4(tint, 1.0) * extra[1][0] + texture(image, coordinate);
})";

TEST_F(Shaders, CompileStatusAndInfoLog) {
    const std::uint32_t good = GL::CreateShader(GL::VERTEX_SHADER);
    GL::ShaderSource(good, kVertex);
    GL::CompileShader(good);
    EXPECT_EQ(GL::GetShaderiv(good, GL::COMPILE_STATUS), 1);
    std::array<std::int32_t, 1> type{};
    GL::GetShaderiv(good, GL_SHADER_TYPE, type);
    EXPECT_EQ(type[0], GL_VERTEX_SHADER);

    const std::uint32_t bad = GL::CreateShader(GL::FRAGMENT_SHADER);
    GL::ShaderSource(bad, "#version 330\nvoid main() { undefined_name = 1; }");
    GL::CompileShader(bad);
    EXPECT_EQ(GL::GetShaderiv(bad, GL::COMPILE_STATUS), 0);
    const std::string log = GL::GetShaderInfoLog(bad);
    EXPECT_NE(log.find("undefined_name"), std::string::npos) << log;
    EXPECT_EQ(log.find('\0'), std::string::npos);
    // INFO_LOG_LENGTH counts the terminating null character, which the returned string must not
    // contain, hence the + 1.
    EXPECT_EQ(static_cast<std::int32_t>(log.size()) + 1, GL::GetShaderiv(bad, GL::INFO_LOG_LENGTH));
    GL::DeleteShader(bad);
    GLint deleted = 0;
    glGetShaderiv(bad, GL_DELETE_STATUS, &deleted);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)); // the name is gone
}

TEST_F(Shaders, SourcesArriveAsAscii) {
    const std::uint32_t shader = GL::CreateShader(GL::VERTEX_SHADER);
    GL::ShaderSource(shader, "// caf\xC3\xA9\nvoid main() {}");
    char back[64] = {};
    glGetShaderSource(shader, sizeof back, nullptr, back);
    // The accented letter is two bytes in UTF-8 but arrives as a single question mark: the
    // replacement goes by character, not by byte.
    EXPECT_STREQ(back, "// caf?\nvoid main() {}");
    // No terminating zero here, unlike the names passed as bytes in the next test; the source must
    // end after the x all the same.
    const std::vector<std::uint8_t> bytes = {'/', '/', 'x'};
    GL::ShaderSource(shader, bytes);
    glGetShaderSource(shader, sizeof back, nullptr, back);
    EXPECT_STREQ(back, "//x");
    GL::ShaderSource(shader, "");
    glGetShaderSource(shader, sizeof back, nullptr, back);
    EXPECT_STREQ(back, "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Shaders, LocationsInTextAndBytes) {
    const std::uint32_t program = Program(kVertex, kFragment);
    std::array<std::int32_t, 1> attributes{};
    GL::GetProgramiv(program, GL_ACTIVE_ATTRIBUTES, attributes);
    // The vertex shader's two inputs, position and uv.
    EXPECT_EQ(attributes[0], 2);
    EXPECT_EQ(GL::GetAttribLocation(program, "position"), 0);
    const std::uint8_t uv[] = {'u', 'v', 0};
    EXPECT_EQ(GL::GetAttribLocation(program, uv), GL::GetAttribLocation(program, "uv"));
    EXPECT_GE(GL::GetAttribLocation(program, "uv"), 0);
    EXPECT_EQ(GL::GetAttribLocation(program, "missing"), -1);
    const std::uint8_t tint[] = {'t', 'i', 'n', 't', 0};
    EXPECT_GE(GL::GetUniformLocation(program, tint), 0);
    EXPECT_EQ(GL::GetUniformLocation(program, tint), GL::GetUniformLocation(program, "tint"));
    EXPECT_EQ(GL::GetUniformLocation(program, "t\xC3\xAFnt"), -1); // becomes "t?nt"
    EXPECT_EQ(GL::GetUniformLocation(program, "missing"), -1);
}

TEST_F(Shaders, UniformValues) {
    const std::uint32_t program = Program(kVertex, kFragment);
    GL::UseProgram(program);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(program));

    const std::int32_t tint = GL::GetUniformLocation(program, "tint");
    const std::int32_t colour = GL::GetUniformLocation(program, "colour");
    const std::int32_t image = GL::GetUniformLocation(program, "image");
    float back[16] = {};
    GL::Uniform3fv(tint, 1, std::vector<float>{0.25f, 0.5f, 0.75f});
    glGetUniformfv(program, tint, back);
    EXPECT_EQ(back[2], 0.75f);
    const float rgba[4] = {1, 2, 3, 4};
    GL::Uniform4fv(colour, 1, rgba);
    glGetUniformfv(program, colour, back);
    EXPECT_EQ(back[3], 4);
    // The address form carries no length. It takes the first three of the four floats, so the last
    // component becomes 3 in place of 0.75.
    GL::Uniform3fv(tint, 1, static_cast<const void*>(rgba));
    glGetUniformfv(program, tint, back);
    EXPECT_EQ(back[2], 3);
    GL::Uniform4fv(colour, 1, static_cast<const void*>(rgba));
    GL::Uniform1i(image, 3);
    GLint unit = 0;
    glGetUniformiv(program, image, &unit);
    EXPECT_EQ(unit, 3);
    GL::Uniform1i(-1, 5); // location -1 is ignored
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Shaders, MatrixArrayAndMatrix4x4GiveTheSameUniform) {
    const std::uint32_t program = Program(kVertex, kFragment);
    GL::UseProgram(program);
    const std::int32_t transform = GL::GetUniformLocation(program, "transform");
    std::array<float, 16> array{};
    for (int i = 0; i < 16; ++i) {
        // Sixteen different values, 0.5 to 8, so that a swapped or shifted element shows.
        array[i] = static_cast<float>(i + 1) * 0.5f;
    }
    GL::UniformMatrix4fv(transform, 1, 0, array);
    std::array<float, 16> fromArray{};
    glGetUniformfv(program, transform, fromArray.data());
    EXPECT_EQ(fromArray, array);

    const kivo::Matrix4x4 m{array[0],  array[1],  array[2],  array[3], array[4],  array[5],
                            array[6],  array[7],  array[8],  array[9], array[10], array[11],
                            array[12], array[13], array[14], array[15]};
    // Overwrites the uniform with zeros first; otherwise the values left by the array form would
    // let a Matrix4x4 call that did nothing pass.
    GL::UniformMatrix4fv(transform, 1, 0, std::array<float, 16>{});
    GL::UniformMatrix4fv(transform, 1, 0, m);
    std::array<float, 16> fromMatrix{};
    glGetUniformfv(program, transform, fromMatrix.data());
    EXPECT_EQ(fromMatrix, fromArray);

    // Transposed, and through the address form.
    GL::UniformMatrix4fv(transform, 1, 1, static_cast<const void*>(array.data()));
    glGetUniformfv(program, transform, fromMatrix.data());
    // Transposing swaps rows and columns, so element 1 becomes array[4], which is 2.5;
    // untransposed it would be 1.
    EXPECT_EQ(fromMatrix[1], array[4]);

    // Two matrices of an array uniform.
    const std::int32_t extra = GL::GetUniformLocation(program, "extra");
    std::vector<float> two(32);
    // Element 16 is the first of the second matrix, read back below as element 0 of extra[1].
    two[16] = 7;
    GL::UniformMatrix4fv(extra, 2, 0, two);
    glGetUniformfv(program, GL::GetUniformLocation(program, "extra[1]"), fromMatrix.data());
    EXPECT_EQ(fromMatrix[0], 7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Shaders, EnableVertexAttribArrayOfMinusOneIsRefusedByOpenGL) {
    // OpenGL takes the index as unsigned, so -1 becomes 4294967295, far above the attribute limit.
    // The wrapper does not throw; the error comes from OpenGL.
    GL::EnableVertexAttribArray(-1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

} // namespace
