// Shared pieces of the GL suites that run on a real headless context.
#pragma once

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "kivo/GL.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo::testing {

// A headless context with OpenGL's error flag cleared before the test.
class GLTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // The colour of pixel (x, y) of the current read framebuffer, RGBA.
    static std::array<std::uint8_t, 4> Pixel(int x, int y) {
        std::array<std::uint8_t, 4> rgba{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // A linked program made through GL's operations; fails the test on errors.
    static std::uint32_t Program(const std::string& vertex, const std::string& fragment) {
        const std::uint32_t program = GL::CreateProgram();
        for (const auto& [type, source] :
             {std::pair{GL::VERTEX_SHADER, vertex}, std::pair{GL::FRAGMENT_SHADER, fragment}}) {
            const std::uint32_t shader = GL::CreateShader(type);
            GL::ShaderSource(shader, source);
            GL::CompileShader(shader);
            EXPECT_EQ(GL::GetShaderiv(shader, GL::COMPILE_STATUS), 1)
                << GL::GetShaderInfoLog(shader);
            GL::AttachShader(program, shader);
            GL::DeleteShader(shader);
        }
        GL::LinkProgram(program);
        EXPECT_EQ(GL::GetProgramiv(program, GL_LINK_STATUS), 1);
        return program;
    }
};

} // namespace kivo::testing
