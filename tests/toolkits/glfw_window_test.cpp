// GLFW windows, made with GLFW_NO_API and with GLFW's default (an OpenGL
// context of its own through GLX, never made current here): kivo draws into
// them and follows a resize.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <string>

#include "kivo/GL.hpp"
#include "toolkits/ToolkitScreen.hpp"

namespace {

using kivo::testing::ToolkitScreen;

class GlfwWindow : public ::testing::TestWithParam<int> {};

TEST_P(GlfwWindow, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    glfwWindowHint(GLFW_CLIENT_API, GetParam());
    GLFWwindow* window = glfwCreateWindow(64, 48, "kivo", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const unsigned long id = glfwGetX11Window(window);
    ASSERT_TRUE(screen.WaitFor(id, 64, 48, glfwPollEvents));
    screen.DrawAndExpect(id, 64, 48, 0x0000ff);

    glfwSetWindowSize(window, 96, 80);
    ASSERT_TRUE(screen.WaitFor(id, 96, 80, glfwPollEvents));
    screen.DrawAndExpect(id, 96, 80, 0xffff00);

    kivo::GL::ForgetWindow(kivo::NativeWindow::X11(screen.Display(), id));
    glfwDestroyWindow(window);
    glfwTerminate();
}

INSTANTIATE_TEST_SUITE_P(Api, GlfwWindow, ::testing::Values(GLFW_NO_API, GLFW_OPENGL_API),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == GLFW_NO_API ? "NoApi"
                                                                          : "DefaultOpenGL");
                         });

} // namespace
