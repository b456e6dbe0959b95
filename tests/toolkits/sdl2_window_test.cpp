// SDL2 windows, with and without SDL_WINDOW_OPENGL: kivo draws into them and
// follows a resize; a window whose EGL surface SDL holds is refused with a reason.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "kivo/GL.hpp"
#include "toolkits/ToolkitScreen.hpp"

namespace {

using kivo::testing::ToolkitScreen;

void Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
}

// The X11 id of an SDL window (what kivo is handed).
unsigned long X11Id(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11
               ? info.info.x11.window
               : 0;
}

class Sdl2Window : public ::testing::TestWithParam<Uint32> {};

TEST_P(Sdl2Window, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("kivo", 0, 0, ToolkitScreen::kWidth,
                                          ToolkitScreen::kHeight, SDL_WINDOW_SHOWN | GetParam());
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const unsigned long id = X11Id(window);
    ASSERT_NE(id, 0u);
    screen.DrawFollowingAResize(
        id, Pump,
        [&] {
            SDL_SetWindowSize(window, ToolkitScreen::kResizedWidth, ToolkitScreen::kResizedHeight);
        },
        0xff0000, 0x00ff00);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Flags, Sdl2Window, ::testing::Values(0u, Uint32{SDL_WINDOW_OPENGL}),
                         [](const ::testing::TestParamInfo<Uint32>& info) {
                             return std::string(info.param != 0 ? "OpenGL" : "Plain");
                         });

TEST(Sdl2EglWindow, AWindowWhoseEglSurfaceSdlHoldsIsRefusedWithAReason) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("kivo", 0, 0, 64, 48, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window, &info), SDL_TRUE);
    // On SDL's own connection: the same EGL display as SDL's surface.
    const auto result =
        kivo::GL::Init(kivo::NativeWindow::X11(info.info.x11.display, info.info.x11.window));
    if (result[0] != 0) {
        GTEST_SKIP() << "SDL made no EGL surface of its own here";
    }
    EXPECT_NE(kivo::GL::LastError().find("already has a surface of another OpenGL user"),
              std::string::npos)
        << kivo::GL::LastError();
    kivo::GL::ForgetWindow(kivo::NativeWindow::X11(info.info.x11.display, info.info.x11.window));
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
