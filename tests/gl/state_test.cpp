// Fixed-function state and queries on a real context.
#include <vector>

#include <GL/glu.h>

#include "GLTest.hpp"

using kivo::GL;

namespace {

// Drives fixed-function state through the GL wrappers and reads it back, in part with raw gl calls
// so that a wrapper is not judged only by its own counterpart. The fixture supplies the context,
// and Modelview() copies the current matrix out as 16 floats that can be compared whole.
// EnableAndIsEnabled first expects depth testing to be off, so it needs a context still in its
// initial state.
class State : public kivo::testing::GLTest {};

std::array<float, 16> Modelview() {
    std::array<float, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// The comparison is exact: 0.1f widens to about 0.100000001, not to the double 0.1, so both paths
// must hand over the same widened value.
TEST_F(State, LookAtWidensEachFloatToTheSameDouble) {
    const float v[9] = {0.1f, 2.5f, 3, 0, 0, 0, 0, 1, 0};
    GL::MatrixMode(GL_MODELVIEW);
    GL::LoadIdentity();
    GL::LookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    const auto ours = Modelview();
    glLoadIdentity();
    gluLookAt(double{v[0]}, double{v[1]}, double{v[2]}, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(ours, Modelview());
}

TEST_F(State, MatrixStackOperations) {
    GL::MatrixMode(GL_MODELVIEW);
    GL::LoadIdentity();
    GL::PushMatrix();
    GL::Translatef(1, 2, 3);
    GL::Scalef(2, 2, 2);
    auto m = Modelview();
    // Matrices are stored by column, with the translation in elements 12 to 14. Scaling after
    // translating leaves it at 1, 2, 3.
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[13], 2);
    EXPECT_EQ(m[14], 3);
    EXPECT_EQ(m[0], 2);
    // Back to the identity, so the rotation stands alone: sin 90 lands in element 1 and its
    // negative in element 4.
    GL::PopMatrix();
    GL::Rotatef(90, 0, 0, 1);
    m = Modelview();
    EXPECT_NEAR(m[1], 1, 1e-6);
    EXPECT_NEAR(m[4], -1, 1e-6);
}

TEST_F(State, EnableAndIsEnabled) {
    EXPECT_EQ(GL::IsEnabled(GL::DEPTH_TEST), 0);
    GL::Enable(GL::DEPTH_TEST);
    EXPECT_EQ(GL::IsEnabled(GL::DEPTH_TEST), 1);
    GL::DepthFunc(GL::LEQUAL);
    GL::ClearDepth(0.25);
    GL::LineWidth(1.0f);
    std::array<std::int32_t, 1> func{};
    GL::GetIntegerv(GL_DEPTH_FUNC, func);
    EXPECT_EQ(func[0], GL_LEQUAL);
    std::array<float, 1> depth{};
    GL::GetFloatv(GL_DEPTH_CLEAR_VALUE, depth);
    EXPECT_EQ(depth[0], 0.25f);
}

TEST_F(State, GetWritesIntoTheCallersArray) {
    GL::Viewport(1, 2, 30, 40);
    // A viewport is four integers, so the vector has that size before the call.
    std::vector<std::int32_t> viewport(4);
    GL::GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport, (std::vector<std::int32_t>{1, 2, 30, 40}));
    GL::ClearColor(0.5f, 0.25f, 0.125f, 1);
    float clear[4] = {};
    GL::GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[1], 0.25f);
}

TEST_F(State, ColoursAndLights) {
    GL::Color4fv(std::array<float, 4>{0.5f, 0.25f, 0.75f, 1});
    std::array<float, 4> current{};
    GL::GetFloatv(GL::CURRENT_COLOR, current);
    EXPECT_EQ(current, (std::array<float, 4>{0.5f, 0.25f, 0.75f, 1}));
    GL::Color3ub(255, 0, 0);
    GL::GetFloatv(GL::CURRENT_COLOR, current);
    EXPECT_EQ(current, (std::array<float, 4>{1, 0, 0, 1}));

    GL::Lightfv(GL::LIGHT0, GL::DIFFUSE, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f});
    GL::Lightf(GL::LIGHT0, GL_SPOT_EXPONENT, 8);
    float diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[2], 0.3f);
    float exponent = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &exponent);
    EXPECT_EQ(exponent, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
