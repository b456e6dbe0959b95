// A program written the way the common modern-OpenGL tutorials write theirs,
// with kivo alone: no <GL/gl.h>, no function lookup of its own. A textured,
// instanced quad drawn through a vertex array into a framebuffer object, with
// the state calls those tutorials make, then read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;
using kivo::KIVO;

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout (location = 0) in vec2 aPos;
layout (location = 1) in vec2 aTexCoord;
uniform mat3 uTransform;
uniform vec2 uOffsets[2];
out vec2 TexCoord;
void main() {
    vec3 p = uTransform * vec3(aPos, 1.0);
    gl_Position = vec4(p.xy + uOffsets[gl_InstanceID], 0.0, 1.0);
    TexCoord = aTexCoord;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 TexCoord;
out vec4 FragColor;
uniform sampler2D uTexture;
uniform vec4 uTint;
uniform float uScale;
void main() {
    FragColor = texture(uTexture, TexCoord) * uTint * uScale;
}
)";

class Tutorial : public kivo::testing::HeadlessTest {};

TEST_F(Tutorial, TexturedInstancedQuadsWithTheTutorialsCalls) {
    ASSERT_TRUE(static_cast<bool>(GL::GetString(GL::VERSION)));
    std::int32_t max3d[1] = {};
    GL::GetIntegerv(GL::MAX_3D_TEXTURE_SIZE, max3d);
    EXPECT_GT(max3d[0], 0);

    // Shaders: the builder, then the tutorials' own link check.
    const std::uint32_t program = KIVO::CreateLinkProgram(kVertexShader, kFragmentShader);
    std::int32_t success = 0;
    GL::GetProgramiv(program, GL::LINK_STATUS, std::span(&success, 1));
    ASSERT_EQ(success, 1) << GL::GetProgramInfoLog(program);

    // A quad of two triangles: position, texture coordinate.
    const std::array<float, 24> vertices{
        -0.25f, -0.25f, 0, 0, 0.25f, -0.25f, 1, 0, 0.25f,  0.25f, 1, 1,
        -0.25f, -0.25f, 0, 0, 0.25f, 0.25f,  1, 1, -0.25f, 0.25f, 0, 1,
    };
    const std::uint32_t vao = GL::CreateVertexArray();
    GL::BindVertexArray(vao);
    const std::uint32_t vbo = GL::CreateBuffer();
    GL::BindBuffer(GL::ARRAY_BUFFER, vbo);
    GL::BufferData(GL::ARRAY_BUFFER, vertices, GL::STATIC_DRAW);
    GL::VertexAttribPointer(0, 2, GL::FLOAT, GL::FALSE_, 4 * sizeof(float), nullptr);
    GL::EnableVertexAttribArray(0);
    GL::VertexAttribPointer(1, 2, GL::FLOAT, GL::FALSE_, 4 * sizeof(float),
                            reinterpret_cast<const void*>(2 * sizeof(float)));
    GL::EnableVertexAttribArray(1);

    // A 2 x 2 RGB texture from a raw pointer, rows not padded.
    const std::uint8_t* texels =
        reinterpret_cast<const std::uint8_t*>("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
    const std::uint32_t texture = GL::CreateTexture();
    GL::ActiveTexture(GL::TEXTURE0);
    GL::BindTexture(GL::TEXTURE_2D, texture);
    GL::PixelStorei(GL::UNPACK_ALIGNMENT, 1);
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGB, 2, 2, 0, GL::RGB, GL::UNSIGNED_BYTE, texels);
    GL::GenerateMipmap(GL::TEXTURE_2D);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::LINEAR_MIPMAP_LINEAR);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_S, GL::REPEAT);

    // An offscreen target of its own.
    std::uint32_t fbo = 0;
    GL::GenFramebuffers(1, &fbo);
    GL::BindFramebuffer(GL::FRAMEBUFFER, fbo);
    std::uint32_t colour = 0;
    GL::GenTextures(1, &colour);
    GL::BindTexture(GL::TEXTURE_2D, colour);
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA8, 64, 64, 0, GL::RGBA, GL::UNSIGNED_BYTE, nullptr);
    GL::FramebufferTexture2D(GL::FRAMEBUFFER, GL::COLOR_ATTACHMENT0, GL::TEXTURE_2D, colour, 0);
    ASSERT_EQ(GL::CheckFramebufferStatus(GL::FRAMEBUFFER), GL::FRAMEBUFFER_COMPLETE);
    const std::array<std::uint32_t, 1> drawBuffers{GL::COLOR_ATTACHMENT0};
    GL::DrawBuffers(1, drawBuffers);
    GL::BindTexture(GL::TEXTURE_2D, texture);

    // The state calls of the tutorials.
    GL::Viewport(0, 0, 64, 64);
    GL::Disable(GL::DEPTH_TEST);
    GL::Enable(GL::CULL_FACE);
    GL::CullFace(GL::BACK);
    GL::DepthMask(GL::FALSE_);
    GL::PolygonMode(GL::FRONT_AND_BACK, GL::FILL);
    GL::Enable(GL::BLEND);
    GL::BlendFunc(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA);
    GL::ClearColor(0, 0, 0, 1);
    GL::Clear(GL::COLOR_BUFFER_BIT);

    GL::UseProgram(program);
    GL::Uniform1i(GL::GetUniformLocation(program, "uTexture"), 0);
    GL::Uniform4f(GL::GetUniformLocation(program, "uTint"), 1.0f, 0.5f, 0.0f, 1.0f);
    GL::Uniform1f(GL::GetUniformLocation(program, "uScale"), 1.0f);
    const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    GL::UniformMatrix3fv(GL::GetUniformLocation(program, "uTransform"), 1, GL::FALSE_, identity);
    const std::array<float, 4> offsets{-0.5f, 0.0f, 0.5f, 0.0f};
    GL::Uniform2fv(GL::GetUniformLocation(program, "uOffsets"), 2, offsets);
    GL::DrawArraysInstanced(GL::TRIANGLES, 0, 6, 2);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);

    // The two instances at x = 16 and 48 (of 64), the gap between them black.
    auto pixel = [](std::int32_t x, std::int32_t y) {
        std::array<std::uint8_t, 4> rgba{};
        GL::ReadPixels(x, y, 1, 1, GL::RGBA, GL::UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    EXPECT_EQ(pixel(16, 32), (std::array<std::uint8_t, 4>{255, 128, 0, 255}));
    EXPECT_EQ(pixel(48, 32), (std::array<std::uint8_t, 4>{255, 128, 0, 255}));
    EXPECT_EQ(pixel(32, 32), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));

    // Cleaning up as the tutorials do.
    GL::DeleteVertexArray(vao);
    GL::DeleteBuffer(vbo);
    GL::DeleteTextures(1, &colour);
    GL::DeleteTexture(texture);
    GL::BindFramebuffer(GL::FRAMEBUFFER, 0);
    GL::DeleteFramebuffers(1, &fbo);
    GL::DeleteProgram(program);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

} // namespace
