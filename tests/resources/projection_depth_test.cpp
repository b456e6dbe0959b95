// What KIVO's zero-to-one projections mean under OpenGL's two clip-control
// depth modes, on a real context: a square drawn at a view depth, its window
// depth read back from the depth buffer. docs/matrices.md's section for readers
// coming from GLM relies on these figures.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo {
namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPosition, 1.0); }
)";

constexpr const char* kFragmentShader = R"(#version 330 core
out vec4 fragColour;
void main() { fragColour = vec4(1.0); }
)";

constexpr float kNear = 1.0f;
constexpr float kFar = 100.0f;

class ProjectionDepth : public testing::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        program_ = KIVO::CreateLinkProgram(kVertexShader, kFragmentShader);
        GL::UseProgram(program_);
        const auto mvp = KIVO::Perspective(90.0f, 1.0f, kNear, kFar);
        GL::UniformMatrix4fv(GL::GetUniformLocation(program_, "uMvp"), 1, 0, mvp);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    }

    // Clears depth to 1 and black, draws a square covering the view at view
    // depth `depth` (z = -depth), and reads the centre pixel back.
    struct Sample {
        bool drawn;
        float windowDepth;
    };
    Sample DrawAt(float depth) {
        const float e = 2 * depth; // wider than the 90-degree view at that depth
        const std::vector<float> square = {-e, -e, -depth, e, -e, -depth,
                                           -e, e,  -depth, e, e,  -depth};
        const std::uint32_t buffer =
            KIVO::CreateBufferData(GL::ARRAY_BUFFER, square, GL::STATIC_DRAW);
        GL::VertexAttribPointer(0, 3, GL::FLOAT, 0, 0, 0);
        GL::EnableVertexAttribArray(0);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL::DrawArrays(GL::TRIANGLE_STRIP, 0, 4);
        std::array<std::uint8_t, 4> colour{};
        float windowDepth = -1;
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
        glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &windowDepth);
        GL::DeleteBuffer(buffer);
        return {colour[0] == 255, windowDepth};
    }

    std::uint32_t program_ = 0;
};

// OpenGL's default (-1..1) clipping: the near plane lands in the middle of
// the depth buffer, and what lies up to about half the near distance in front
// of it is drawn.
TEST_F(ProjectionDepth, DefaultClipControlPutsTheNearPlaneAtHalfDepth) {
    const Sample nearPlane = DrawAt(kNear);
    EXPECT_TRUE(nearPlane.drawn);
    EXPECT_NEAR(nearPlane.windowDepth, 0.5f, 1e-4f);
    const Sample farPlane = DrawAt(0.999f * kFar);
    EXPECT_TRUE(farPlane.drawn);
    EXPECT_NEAR(farPlane.windowDepth, 1.0f, 1e-3f);
    // z / w = -1 at n f / (2 f - n), just above half the near distance.
    const Sample inFront = DrawAt(0.6f * kNear);
    EXPECT_TRUE(inFront.drawn);
    EXPECT_LT(inFront.windowDepth, 0.5f);
    EXPECT_FALSE(DrawAt(0.45f * kNear).drawn);
}

// With ClipControl(LOWER_LEFT, ZERO_TO_ONE) the projection's 0..1 is the
// depth buffer's: the near plane is depth 0 and anything nearer is clipped.
TEST_F(ProjectionDepth, ZeroToOneClipControlPutsTheNearPlaneAtDepthZero) {
    const ContextVersion version = GL::Version();
    if (version.major * 10 + version.minor < 45 && !GL::HasExtension("GL_ARB_clip_control")) {
        GTEST_SKIP() << "the context has no glClipControl";
    }
    GL::ClipControl(GL::LOWER_LEFT, GL::ZERO_TO_ONE);
    const Sample nearPlane = DrawAt(1.001f * kNear);
    EXPECT_TRUE(nearPlane.drawn);
    EXPECT_NEAR(nearPlane.windowDepth, 0.0f, 2e-3f);
    const Sample farPlane = DrawAt(0.999f * kFar);
    EXPECT_TRUE(farPlane.drawn);
    EXPECT_NEAR(farPlane.windowDepth, 1.0f, 1e-3f);
    EXPECT_FALSE(DrawAt(0.6f * kNear).drawn);
}

} // namespace
} // namespace kivo
