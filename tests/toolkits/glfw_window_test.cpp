// GLFW windows, made with GLFW_NO_API and with GLFW's default (an OpenGL
// context of its own through GLX, never made current here): kivo draws into
// them and follows a resize.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <string>

#include "toolkits/ToolkitScreen.hpp"

namespace {

using kivo::testing::ToolkitScreen;

class GlfwWindow : public ::testing::TestWithParam<int> {};

TEST_P(GlfwWindow, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    glfwWindowHint(GLFW_CLIENT_API, GetParam());
    GLFWwindow* window =
        glfwCreateWindow(ToolkitScreen::kWidth, ToolkitScreen::kHeight, "kivo", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const unsigned long id = glfwGetX11Window(window);
    screen.DrawFollowingAResize(
        id, glfwPollEvents,
        [&] {
            glfwSetWindowSize(window, ToolkitScreen::kResizedWidth, ToolkitScreen::kResizedHeight);
        },
        0x0000ff, 0xffff00);
    glfwDestroyWindow(window);
    glfwTerminate();
}

INSTANTIATE_TEST_SUITE_P(Api, GlfwWindow, ::testing::Values(GLFW_NO_API, GLFW_OPENGL_API),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == GLFW_NO_API ? "NoApi"
                                                                          : "DefaultOpenGL");
                         });

} // namespace
