// The typed everyday operations beside the C forms: uniform arrays, single
// objects, strings, draw buffers, the address form of VertexAttribPointer and
// the index forms of DrawElementsInstanced, on a real context.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl/LinkedFunctions.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;

namespace {

// Clears the error flags left by the base class's SetUp, so a GetError check in a test body sees
// only what that body raised.
class Everyday : public kivo::testing::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // OpenGL can hold several error flags at once and each GetError returns and clears one, so
        // a single call might leave some behind. The loop ends when none is left.
        while (GL::GetError() != GL::NO_ERROR_) {
        }
    }
};

// Each uniform feeds colour, which the fragment shader writes out. A uniform that does not affect
// the output may be removed by the linker, and its location would then be -1, so a uniform added
// here must also join the sum.
constexpr const char* kVertex = R"(#version 330
uniform vec2 pair[2];
uniform ivec3 ints;
uniform uvec4 uints;
uniform mat2 m2;
uniform mat3 m3;
uniform float scalars[3];
out vec4 colour;
void main() {
    colour = vec4(pair[0], pair[1]) + vec4(ints, 0) + vec4(uints) + vec4(m2[0], m3[1].xy) +
             vec4(scalars[0] + scalars[1] + scalars[2]);
    gl_Position = vec4(0.0);
}
)";
// Passing colour straight through keeps the vertex shader's sum, and with it the uniforms, in use.
constexpr const char* kFragment =
    "#version 330\nin vec4 colour;\nout vec4 c;\nvoid main() { c = colour; }\n";

TEST_F(Everyday, UniformArraysReachTheProgramAndShortArraysAreRefusedFirst) {
    const std::uint32_t program = kivo::KIVO::CreateLinkProgram(kVertex, kFragment);
    // Locations exist only in a linked program, so a failed link stops the test here and prints
    // the log.
    ASSERT_EQ(GL::GetProgramiv(program, GL::LINK_STATUS), 1) << GL::GetProgramInfoLog(program);
    // The Uniform calls write to the program in use, not to a named one, so this has to come
    // before the uploads.
    GL::UseProgram(program);
    const std::int32_t pair = GL::GetUniformLocation(program, "pair");
    const std::int32_t ints = GL::GetUniformLocation(program, "ints");
    const std::int32_t uints = GL::GetUniformLocation(program, "uints");
    const std::int32_t m2 = GL::GetUniformLocation(program, "m2");
    const std::int32_t m3 = GL::GetUniformLocation(program, "m3");
    const std::int32_t scalars = GL::GetUniformLocation(program, "scalars");

    // The count is in vectors, not floats: 2 vec2 elements need 2 * 2 = 4 floats, just what the
    // array holds.
    GL::Uniform2fv(pair, 2, std::array<float, 4>{1, 2, 3, 4});
    GL::Uniform3iv(ints, 1, std::vector<std::int32_t>{-1, 5, 7});
    const std::uint32_t u[4] = {9, 8, 7, 6};
    GL::Uniform4uiv(uints, 1, u);
    // The 0 means no transpose: the values are read column by column, so m2[0] is (1, 2).
    GL::UniformMatrix2fv(m2, 1, 0, std::array<float, 4>{1, 2, 3, 4});
    GL::UniformMatrix3fv(m3, 1, 0, std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    const float three[3] = {0.5f, 1.5f, 2.5f};
    // A bare address carries no length, so unlike the array forms this one cannot be checked
    // against the count of 3.
    GL::Uniform1fv(scalars, 3, static_cast<const void*>(three)); // the address form
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);

    float f[9] = {};
    // An array element has a location of its own. Element 1 of pair starts at the third uploaded
    // float, hence 3 and 4 below.
    GL::GetUniformfv(program, GL::GetUniformLocation(program, "pair[1]"), f);
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(f[1], 4);
    std::int32_t i[3] = {};
    GL::GetUniformiv(program, ints, i);
    EXPECT_EQ(i[0], -1);
    EXPECT_EQ(i[2], 7);
    std::uint32_t ui[4] = {};
    GL::GetUniformuiv(program, uints, ui);
    EXPECT_EQ(ui[3], 6u);
    // A mat3 writes nine floats, which is why f has nine elements. The last one shows that the
    // whole matrix arrived.
    GL::GetUniformfv(program, m3, f);
    EXPECT_EQ(f[8], 9);
    // f[0] holds 1 from the matrix read before this, so finding 2.5 proves that the query wrote
    // it.
    GL::GetUniformfv(program, GL::GetUniformLocation(program, "scalars[2]"), f);
    EXPECT_EQ(f[0], 2.5f);

    // Refused before any call: the uniform keeps its value.
    EXPECT_THROW(GL::Uniform2fv(pair, 2, std::array<float, 3>{}), std::length_error);
    // The array is long enough for one ivec3. The negative count alone is the fault, and it has
    // its own exception type.
    EXPECT_THROW(GL::Uniform3iv(ints, -1, std::array<std::int32_t, 3>{}), std::invalid_argument);
    EXPECT_THROW(GL::UniformMatrix3fv(m3, 1, 0, std::array<float, 8>{}), std::length_error);
    // Two uvec4 elements need 8 values and u has 4. The extent comes from the type of the built-in
    // array.
    EXPECT_THROW(GL::Uniform4uiv(uints, 2, u), std::length_error);
    GL::GetUniformuiv(program, uints, ui);
    EXPECT_EQ(ui[0], 9u);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    // A program in use is only marked for deletion, and IsProgram would stay true. Releasing it
    // first makes the deletion take effect at once.
    GL::UseProgram(0);
    GL::DeleteProgram(program);
    EXPECT_FALSE(GL::IsProgram(program));
}

// Each part follows one order: create a name, bind it, check it is an object, delete it, check it
// is gone. The bind matters because a generated name becomes an object only at its first bind.
TEST_F(Everyday, SingleObjectsAreCreatedAndDeleted) {
    const std::uint32_t vao = GL::CreateVertexArray();
    ASSERT_NE(vao, 0u);
    GL::BindVertexArray(vao);
    EXPECT_TRUE(GL::IsVertexArray(vao));
    GL::BindVertexArray(0);
    GL::DeleteVertexArray(vao);
    EXPECT_FALSE(GL::IsVertexArray(vao));

    const std::uint32_t texture = GL::CreateTexture();
    GL::BindTexture(texture);
    EXPECT_TRUE(GL::IsTexture(texture));
    // The texture is still bound here. Deleting it makes OpenGL set that binding back to zero, so
    // no unbind is needed first.
    GL::DeleteTexture(texture);
    EXPECT_FALSE(GL::IsTexture(texture));

    const std::uint32_t framebuffer = GL::CreateFramebuffer();
    GL::BindFramebufferEXT(GL::FRAMEBUFFER, framebuffer);
    EXPECT_TRUE(GL::IsFramebuffer(framebuffer));
    GL::BindFramebufferEXT(GL::FRAMEBUFFER, 0);
    GL::DeleteFramebuffer(framebuffer);
    EXPECT_FALSE(GL::IsFramebuffer(framebuffer));

    const std::uint32_t renderbuffer = GL::CreateRenderbuffer();
    GL::BindRenderbuffer(GL::RENDERBUFFER, renderbuffer);
    EXPECT_TRUE(GL::IsRenderbuffer(renderbuffer));
    GL::DeleteRenderbuffer(renderbuffer);
    EXPECT_FALSE(GL::IsRenderbuffer(renderbuffer));

    const std::uint32_t query = GL::CreateQuery();
    ASSERT_NE(query, 0u);
    // Queries have no bind call: the name becomes a query object when BeginQuery first uses it.
    // EndQuery follows so that the query is not active when it is deleted.
    GL::BeginQuery(GL::SAMPLES_PASSED, query);
    GL::EndQuery(GL::SAMPLES_PASSED);
    EXPECT_TRUE(GL::IsQuery(query));
    GL::DeleteQuery(query);
    EXPECT_FALSE(GL::IsQuery(query));
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(Everyday, StringsAreTheContextsOwnOrEmpty) {
    const kivo::GLString renderer = GL::GetString(GL::RENDERER);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer,
              reinterpret_cast<const char*>(kivo::detail::gl11::glGetString(GL::RENDERER)));
    // Both sides are plain char pointers, so this compares addresses: the wrapper hands out the
    // context's own string and not a copy.
    EXPECT_EQ(renderer.c_str(),
              reinterpret_cast<const char*>(kivo::detail::gl11::glGetString(GL::RENDERER)));
    const kivo::GLString version = GL::GetString(GL::VERSION);
    // The version string starts with the major number and a dot, so for 4.6 the first two
    // characters are "4.".
    EXPECT_EQ(version.view().substr(0, 2), std::to_string(GL::Version().major) + ".");
    // OpenGL returns null for an unknown name and records INVALID_ENUM. The result then tests
    // false, yet c_str() still gives a readable empty string. The GetError below also clears the
    // flag.
    const kivo::GLString none = GL::GetString(0x1234u); // no such string
    EXPECT_EQ(GL::GetError(), GL::INVALID_ENUM);
    EXPECT_FALSE(none);
    EXPECT_EQ(none, "");
    EXPECT_STREQ(none.c_str(), "");
}

TEST_F(Everyday, DrawBuffersNeedNNames) {
    const std::array<std::uint32_t, 1> back{GL::BACK_LEFT};
    GL::DrawBuffers(1, back);
    std::int32_t drawBuffer[1] = {};
    GL::GetIntegerv(GL::DRAW_BUFFER0, drawBuffer);
    EXPECT_EQ(static_cast<std::uint32_t>(drawBuffer[0]), GL::BACK_LEFT);
    // The array holds one name and two are asked for. The throw comes before OpenGL is called, so
    // no error flag is set.
    EXPECT_THROW(GL::DrawBuffers(2, back), std::length_error);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(Everyday, VertexAttribPointerTakesTheAddressTutorialsWrite) {
    const std::uint32_t vao = GL::CreateVertexArray();
    GL::BindVertexArray(vao);
    const std::uint32_t buffer = GL::CreateBuffer();
    GL::BindBuffer(GL::ARRAY_BUFFER, buffer);
    // Storage without contents is enough, since nothing is drawn and only the recorded offsets are
    // read back.
    GL::BufferData(GL::ARRAY_BUFFER, 64, nullptr, GL::STATIC_DRAW);
    // With a buffer bound to ARRAY_BUFFER the pointer is a byte offset into it, not an address in
    // memory. Here the stride is 5 * 4 = 20 bytes and the offset 3 * 4 = 12.
    GL::VertexAttribPointer(1, 2, GL::FLOAT, 0, 5 * sizeof(float),
                            reinterpret_cast<const void*>(3 * sizeof(float)));
    void* pointer = nullptr;
    GL::GetVertexAttribPointerv(1, GL::VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), 3 * sizeof(float));
    // A plain integer offset picks the other overload. The stride of 0 means tightly packed, and
    // the second query must now give 8 in place of 12.
    GL::VertexAttribPointer(1, 2, GL::FLOAT, 0, 0, 8); // the offset form stays
    GL::GetVertexAttribPointerv(1, GL::VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), 8u);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(Everyday, DrawElementsInstancedChecksClientIndicesLikeDrawElements) {
    const std::uint32_t program =
        kivo::KIVO::CreateLinkProgram("#version 330\nvoid main() { gl_Position = vec4(0.0); }",
                                      "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }");
    GL::UseProgram(program);
    const std::uint32_t vao = GL::CreateVertexArray();
    GL::BindVertexArray(vao);
    const std::array<std::uint16_t, 3> indices{0, 1, 2};
    // Six indices are asked of an array of three, so the call is refused before the driver could
    // read past its end.
    EXPECT_THROW(GL::DrawElementsInstanced(GL::TRIANGLES, 6, GL::UNSIGNED_SHORT, indices, 2),
                 std::length_error);
    EXPECT_THROW(GL::DrawElementsInstanced(GL::TRIANGLES, -1, GL::UNSIGNED_SHORT, indices, 2),
                 std::invalid_argument);
    // With an element buffer bound the offset form draws from it.
    const std::uint32_t elements =
        kivo::KIVO::CreateBufferData(GL::ELEMENT_ARRAY_BUFFER, indices, GL::STATIC_DRAW);
    // The element buffer binding belongs to the bound vertex array, so it is made while vao is
    // bound. From here the index argument is a byte offset: the 0 in the draw below starts at the
    // first index.
    GL::BindBuffer(GL::ELEMENT_ARRAY_BUFFER, elements);
    GL::DrawElementsInstanced(GL::TRIANGLES, 3, GL::UNSIGNED_SHORT, 0, 2);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

} // namespace
