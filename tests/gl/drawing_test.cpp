// Drawing on a real context, checked by reading pixels back: a shader program
// with a vertex attribute in a buffer, and client arrays with DrawElements.
#include <vector>

#include "GLTest.hpp"

using kivo::GL;

namespace {

// Opaque black, the bytes that the fixture's ClearColor(0, 0, 0, 1) leaves in pixels no draw has
// touched.
constexpr std::array<std::uint8_t, 4> kClear = {0, 0, 0, 255};

class Drawing : public kivo::testing::GLTest {
protected:
    void SetUp() override {
        // The base set-up goes first, because the OpenGL calls after it need a current context.
        GLTest::SetUp();
        // With 64 pixels for the range -1 to 1, the centre of pixel p lies at (p + 0.5) / 32 - 1;
        // pixel 8 is at about -0.73 and pixel 60 at about 0.89.
        GL::Viewport(0, 0, 64, 64);
        GL::ClearColor(0, 0, 0, 1);
        GL::Clear(GL::COLOR_BUFFER_BIT);
    }
};

// A triangle over the lower-left half of the viewport: (0,0) is inside, the
// upper right corner is not.
const std::vector<float> kTriangle = {-1, -1, 0, 1, -1, 0, -1, 1, 0};

TEST_F(Drawing, ShaderProgramWithAttributeInABuffer) {
    const std::uint32_t program = Program(R"(#version 330
        layout(location = 0) in vec3 position;
        void main() { gl_Position = vec4(position, 1.0); })",
                                          R"(#version 330
        uniform vec4 colour;
        out vec4 fragment;
        void main() { fragment = colour; })");
    // Uniform4fv writes to the program in use, so this must come before the colour is set.
    GL::UseProgram(program);
    const std::int32_t colour = GL::GetUniformLocation(program, "colour");
    // OpenGL silently ignores a uniform set at location -1, so a missing name has to stop the test
    // here instead of showing up as a wrong pixel.
    ASSERT_GE(colour, 0);
    GL::Uniform4fv(colour, 1, std::array<float, 4>{0, 1, 0, 1});

    const std::uint32_t vao = [] {
        GLuint name = 0;
        GL::glGenVertexArrays(1, &name);
        return name;
    }();
    // The attribute's pointer and enabled state are recorded in the bound vertex array object, so
    // it is bound before they are set.
    GL::BindVertexArray(vao);
    // The buffer must be bound before VertexAttribPointer, which ties the attribute to the buffer
    // bound at that moment and takes its last argument as a byte offset into it.
    GL::BindBuffer(GL::ARRAY_BUFFER, GL::CreateBuffer());
    GL::BufferData(GL::ARRAY_BUFFER, kTriangle, GL::STATIC_DRAW);
    const std::int32_t position = GL::GetAttribLocation(program, "position");
    ASSERT_EQ(position, 0);
    // The stride of 12 is three floats of 4 bytes, and the data starts at byte 0.
    GL::VertexAttribPointer(position, 3, GL::FLOAT, 0, 12, 0);
    GL::EnableVertexAttribArray(position);
    GL::DrawArrays(GL::TRIANGLES, 0, 3);
    GL::Finish();

    // The slanted edge is the line x + y = 0. At pixel (8, 8) the sum is about -1.47, inside; at
    // (60, 60) it is about 1.78, outside.
    EXPECT_EQ(Pixel(8, 8), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(60, 60), kClear);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Disabled, the attribute no longer feeds the draw.
    GL::DisableVertexAttribArray(static_cast<std::uint32_t>(position));
    // Starts at 1 so that a query that writes nothing cannot pass for a disabled attribute.
    GLint enabled = 1;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
}

TEST_F(Drawing, ClientArraysWithDrawElements) {
    // Two triangles covering the left half, each corner coloured the same red.
    const std::vector<float> corners = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0};
    const std::vector<std::uint8_t> colours = {255, 0, 0, 255, 255, 0, 0, 255,
                                               255, 0, 0, 255, 255, 0, 0, 255};
    // The corners run round the rectangle, and the two triangles share the diagonal from corner 0
    // to corner 2.
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    GL::EnableClientState(GL::VERTEX_ARRAY);
    GL::EnableClientState(GL::COLOR_ARRAY);
    // OpenGL keeps only the address, so the vectors must stay alive and unmoved until the draw has
    // read them.
    GL::VertexPointer(3, 0, corners); // type from the element type: FLOAT
    GL::ColorPointer(4, GL::UNSIGNED_BYTE, 0, colours);
    GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_SHORT, indices);
    GL::Finish();
    // One pixel is probed in each triangle: (8, 56) lies above the diagonal, in the second, and
    // (24, 8) below it, in the first. Pixel (40, 32) is right of the edge at x = 0.
    EXPECT_EQ(Pixel(8, 56), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(24, 8), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(40, 32), kClear);
    GLint type = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    EXPECT_EQ(type, GL_FLOAT);
    GL::DisableClientState(GL::COLOR_ARRAY);
    EXPECT_EQ(glIsEnabled(GL_COLOR_ARRAY), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, IndicesFromABoundElementBuffer) {
    GL::EnableClientState(GL::VERTEX_ARRAY);
    const std::vector<float> corners = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    GL::VertexPointer(3, GL::FLOAT, 0, corners);
    // While an element buffer is bound, the last argument of DrawElements is an offset into it
    // instead of an address in client memory.
    GL::BindBuffer(GL::ELEMENT_ARRAY_BUFFER, GL::CreateBuffer());
    const std::vector<std::uint8_t> indices = {9, 9, 0, 1, 2, 0, 2, 3}; // two unused bytes
    GL::BufferData(GL::ELEMENT_ARRAY_BUFFER, indices, GL::STATIC_DRAW);
    GL::Color4ub(0, 0, 255, 255);
    // Skipping two bytes leaves 0, 1, 2, 0, 2, 3. From offset 0 the draw would use index 9,
    // although there are only four corners.
    GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_BYTE, 2); // byte offset 2
    GL::Finish();
    EXPECT_EQ(Pixel(32, 32), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, VertexPointerForms) {
    const std::vector<float> data = {9, 9, -1, -1, 0, 1, -1, 0, -1, 1, 0};
    GL::EnableClientState(GL::VERTEX_ARRAY);
    // The offset counts elements: 2 floats, or 8 bytes.
    GL::VertexPointer(3, GL::FLOAT, 0, data, 2); // skips two floats
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data() + 2);
    GL::VertexPointer(3, GL::FLOAT, 0, static_cast<const void*>(data.data() + 1));
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data() + 1);
    GL::Color3ub(255, 255, 255);
    // Points back at element 2 before drawing; from element 1, set just above, the first corner
    // would start with the filler 9.
    GL::VertexPointer(3, GL::FLOAT, 0, data, 2);
    GL::DrawArrays(GL::TRIANGLES, 0, 3);
    GL::Finish();
    EXPECT_EQ(Pixel(8, 8), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));

    // An element type without a type code passes type 0, which OpenGL refuses.
    const std::vector<std::int64_t> wide(9);
    GL::VertexPointer(3, 0, wide);
    // Reading the error also clears it, so the refused call leaves nothing behind for a later
    // check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(Drawing, OtherPointerForms) {
    // These short arrays are enough because the pointers are only stored and read back; the draw
    // further down uses neither.
    const std::vector<float> normals = {0, 0, 1};
    const std::vector<float> coords = {0.5f, 0.25f};
    void* pointer = nullptr;
    GL::NormalPointer(GL::FLOAT, 0, normals);
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, normals.data());
    // Takes the other array's address on purpose, so that the query cannot succeed with the
    // pointer left by the call before.
    GL::NormalPointer(GL::FLOAT, 0, static_cast<const void*>(coords.data()));
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, coords.data());
    GL::TexCoordPointer(2, GL::FLOAT, 0, coords);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, coords.data());
    GL::TexCoordPointer(2, GL::FLOAT, 8, static_cast<const void*>(normals.data()));
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, normals.data());
    GL::ColorPointer(3, GL::FLOAT, 0, static_cast<const void*>(normals.data()));
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, normals.data());

    // Interleaved colour bytes and positions: C4UB_V3F, 16 bytes a vertex.
    struct Vertex {
        // Four bytes of colour put the floats at offset 4 without padding, which is the layout
        // C4UB_V3F prescribes.
        std::uint8_t rgba[4];
        float xyz[3];
    };
    const std::vector<Vertex> vertices = {{{255, 255, 0, 255}, {-1, -1, 0}},
                                          {{255, 255, 0, 255}, {1, -1, 0}},
                                          {{255, 255, 0, 255}, {-1, 1, 0}}};
    // This call also enables the vertex and colour arrays and disables the normal and texture
    // coordinate arrays, so no EnableClientState is needed. A stride of 0 means tightly packed, 16
    // bytes here.
    GL::InterleavedArrays(GL::C4UB_V3F, 0, vertices);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, &vertices[0].xyz);
    GL::DrawArrays(GL::TRIANGLES, 0, 3);
    GL::InterleavedArrays(GL::C4UB_V3F, 0, static_cast<const void*>(vertices.data()));
    GL::Finish();
    EXPECT_EQ(Pixel(8, 8), (std::array<std::uint8_t, 4>{255, 255, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, RectiWithBlendingAndAlphaTest) {
    GL::Enable(GL::BLEND);
    GL::BlendFunc(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA);
    GL::Color4ub(255, 255, 255, 128);
    GL::MatrixMode(GL::PROJECTION);
    // Ortho multiplies the current matrix, so it needs the identity first. One unit is then one
    // pixel, and Recti(0, 0, 32, 64) covers the left half.
    GL::LoadIdentity();
    GL::Ortho(0, 64, 0, 64, -1, 1);
    GL::Recti(0, 0, 32, 64);
    GL::Enable(GL::ALPHA_TEST);
    // The alpha is 128 / 255, about 0.50, which is not greater than 0.75.
    GL::AlphaFunc(GL::GREATER, 0.75f); // the 128 alpha fails: nothing drawn
    GL::Recti(32, 0, 64, 64);
    GL::Flush();
    GL::Finish();
    const auto half = Pixel(16, 16);
    // White at alpha 0.50 over black gives 255 * 128 / 255 = 128; the tolerance of 1 allows for
    // rounding in the blend.
    EXPECT_NEAR(half[0], 128, 1);
    EXPECT_EQ(Pixel(48, 16), kClear);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
