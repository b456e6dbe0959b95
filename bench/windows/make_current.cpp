// What GL::MakeCurrent costs on the windows a program has: a plain Xlib
// window, GLFW windows (GLFW_NO_API, and GLFW's default, whose visual its GLX
// chose) and an offscreen window, next to eglMakeCurrent itself on the same
// surface and context. Needs an X display (DISPLAY; xvfb-run gives one).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <cstdio>
#include <cstdlib>

#include "kivo/GL.hpp"

namespace {

using kivo::GL;
using kivo::NativeWindow;

// Binds `window` once (GL::Init) and times GL::MakeCurrent on it.
void MakeCurrentOn(benchmark::State& state, const NativeWindow& window) {
    if (GL::Init(window)[0] == 0) {
        state.SkipWithError(GL::LastError().c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GL::MakeCurrent(window));
    }
    GL::ForgetWindow(window);
}

// The same window bound by kivo, then eglMakeCurrent of its surface and context.
void EglMakeCurrentOn(benchmark::State& state, const NativeWindow& window) {
    if (GL::Init(window)[0] == 0) {
        state.SkipWithError(GL::LastError().c_str());
        return;
    }
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    const EGLContext context = eglGetCurrentContext();
    for (auto _ : state) {
        benchmark::DoNotOptimize(eglMakeCurrent(display, surface, surface, context));
    }
    GL::ForgetWindow(window);
}

// A GLFW window for one benchmark: `api` is GLFW_NO_API or GLFW_OPENGL_API.
class GlfwWindow {
public:
    explicit GlfwWindow(int api) {
        glfwWindowHint(GLFW_CLIENT_API, api);
        window_ = glfwCreateWindow(64, 64, "kivo", nullptr, nullptr);
        glfwPollEvents();
    }
    ~GlfwWindow() { glfwDestroyWindow(window_); }
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;
    NativeWindow Handle() const {
        return window_ != nullptr
                   ? NativeWindow::X11(glfwGetX11Display(), glfwGetX11Window(window_))
                   : NativeWindow{};
    }

private:
    GLFWwindow* window_ = nullptr;
};

void MakeCurrent_GlfwNoApi(benchmark::State& state) {
    const GlfwWindow window(GLFW_NO_API);
    MakeCurrentOn(state, window.Handle());
}
void MakeCurrent_GlfwDefaultOpenGL(benchmark::State& state) {
    const GlfwWindow window(GLFW_OPENGL_API);
    MakeCurrentOn(state, window.Handle());
}
void EglMakeCurrent_GlfwNoApi(benchmark::State& state) {
    const GlfwWindow window(GLFW_NO_API);
    EglMakeCurrentOn(state, window.Handle());
}
void MakeCurrent_Offscreen(benchmark::State& state) {
    const kivo::OffscreenWindow window(64, 64);
    MakeCurrentOn(state, window.Handle());
}
void EglMakeCurrent_Offscreen(benchmark::State& state) {
    const kivo::OffscreenWindow window(64, 64);
    EglMakeCurrentOn(state, window.Handle());
}

BENCHMARK(MakeCurrent_GlfwNoApi);
BENCHMARK(EglMakeCurrent_GlfwNoApi);
BENCHMARK(MakeCurrent_GlfwDefaultOpenGL);
BENCHMARK(MakeCurrent_Offscreen);
BENCHMARK(EglMakeCurrent_Offscreen);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr || glfwInit() != GLFW_TRUE) {
        std::puts("bench_make_current: no X display (run it under xvfb-run); nothing measured");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GL::Shutdown();
    glfwTerminate();
    return 0;
}
