// The cost of one frame in each kind of window: clear, present through
// GL::SwapBuffers, at 256 x 256, in an X11 window of a private Xvfb, a Wayland
// toplevel of a private weston (headless, pixman) and an offscreen window, with
// swap interval 0 (the frame's own cost) and 1 (paced by the window system).
// The servers are started by the program and stopped at its end.
// The paint-event frame (GL::MakeCurrent with the window's Expose event, clear,
// GL::SwapBuffers) runs beside the same frame in raw EGL on the same X server,
// at 64 x 64 and 800 x 600, and GL::MakeCurrent on a held window beside
// eglMakeCurrent: run with --benchmark_enable_random_interleaving=true and
// repetitions, and compare the medians.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "kivo/GL.hpp"
#include "kivo/Window.hpp"
#include "support/X11Windows.hpp"
#include "support/wayland/Weston.hpp"
#include "support/wayland/XdgWindow.hpp"

using kivo::GL;
using kivo::NativeWindow;

namespace {

constexpr int kSide = 256;

void Frames(benchmark::State& state, const NativeWindow& window) {
    if (GL::Init(window)[1] == 0) {
        state.SkipWithError(GL::LastError().c_str());
        return;
    }
    GL::SwapIntervalEXT(static_cast<std::int32_t>(state.range(0)));
    GL::ClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    for (int i = 0; i < 5; ++i) { // the buffers exist before timing starts
        GL::Clear(GL::COLOR_BUFFER_BIT);
        GL::SwapBuffers();
    }
    for (auto _ : state) {
        GL::Clear(GL::COLOR_BUFFER_BIT);
        const bool presented = GL::SwapBuffers();
        GL::Finish(); // an offscreen swap presents nothing: the frame is done when drawn
        if (!presented) {
            state.SkipWithError(GL::LastError().c_str());
            break;
        }
    }
    GL::ForgetWindow(window);
}

kivo::testing::PrivateXServer& Server() {
    static kivo::testing::PrivateXServer server;
    return server;
}

// A connection to the private X server, or null (the state says why).
Display* PrivateDisplay(benchmark::State& state) {
    if (Server().Name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return nullptr;
    }
    static Display* const display = XOpenDisplay(Server().Name().c_str());
    if (display == nullptr) {
        state.SkipWithError("cannot open the private X display");
    }
    return display;
}

Window MappedWindow(Display* display, int width, int height) {
    const Window window = XCreateSimpleWindow(
        display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, BlackPixel(display, DefaultScreen(display)),
        BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// A window of the given size that kivo draws into, made once per size.
struct KivoWindow {
    Display* display = nullptr;
    Window window = 0;
    XEvent expose{};
};

KivoWindow* HeldWindow(benchmark::State& state, int width, int height) {
    static KivoWindow windows[2];
    Display* display = PrivateDisplay(state);
    if (display == nullptr) {
        return nullptr;
    }
    KivoWindow& held = windows[width > 64 ? 1 : 0];
    if (held.window == 0) {
        held.display = display;
        held.window = MappedWindow(display, width, height);
        held.expose.type = Expose;
        held.expose.xexpose.display = display;
        held.expose.xexpose.window = held.window;
        if (GL::Init(NativeWindow::X11(display, held.window))[1] == 0) {
            state.SkipWithError(GL::LastError().c_str());
            held.window = 0;
            return nullptr;
        }
    }
    return &held;
}

// The same frame in raw EGL: its own connection, display, context and window.
struct RawEglWindow {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    void (*clear)(unsigned) = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
};

RawEglWindow* RawWindow(benchmark::State& state, int width, int height) {
    static RawEglWindow windows[2];
    RawEglWindow& raw = windows[width > 64 ? 1 : 0];
    if (raw.surface != EGL_NO_SURFACE) {
        return &raw;
    }
    if (Server().Name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return nullptr;
    }
    static Display* const own = XOpenDisplay(Server().Name().c_str());
    const auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (own == nullptr || getDisplay == nullptr) {
        state.SkipWithError("no X connection or EGL X11 platform for raw EGL");
        return nullptr;
    }
    raw.display = getDisplay(EGL_PLATFORM_X11_KHR, own, nullptr);
    EGLint configs = 0;
    EGLConfig all[256];
    if (eglInitialize(raw.display, nullptr, nullptr) != EGL_TRUE ||
        eglBindAPI(EGL_OPENGL_API) != EGL_TRUE ||
        eglGetConfigs(raw.display, all, 256, &configs) != EGL_TRUE) {
        state.SkipWithError("raw EGL did not initialise");
        return nullptr;
    }
    const EGLint visual =
        static_cast<EGLint>(XVisualIDFromVisual(DefaultVisual(own, DefaultScreen(own))));
    EGLConfig chosen = nullptr;
    for (EGLint i = 0; i < configs && chosen == nullptr; ++i) {
        EGLint id = 0, type = 0, renderable = 0;
        eglGetConfigAttrib(raw.display, all[i], EGL_NATIVE_VISUAL_ID, &id);
        eglGetConfigAttrib(raw.display, all[i], EGL_SURFACE_TYPE, &type);
        eglGetConfigAttrib(raw.display, all[i], EGL_RENDERABLE_TYPE, &renderable);
        if (id == visual && (type & EGL_WINDOW_BIT) != 0 && (renderable & EGL_OPENGL_BIT) != 0) {
            chosen = all[i];
        }
    }
    Window window = MappedWindow(own, width, height);
    raw.context = chosen != nullptr ? eglCreateContext(raw.display, chosen, EGL_NO_CONTEXT, nullptr)
                                    : EGL_NO_CONTEXT;
    raw.surface = raw.context != EGL_NO_CONTEXT
                      ? eglCreateWindowSurface(raw.display, chosen, window, nullptr)
                      : EGL_NO_SURFACE;
    raw.clear = reinterpret_cast<void (*)(unsigned)>(eglGetProcAddress("glClear"));
    raw.clearColor =
        reinterpret_cast<void (*)(float, float, float, float)>(eglGetProcAddress("glClearColor"));
    if (raw.surface == EGL_NO_SURFACE || raw.clear == nullptr) {
        state.SkipWithError("no raw EGL window surface");
        return nullptr;
    }
    return &raw;
}

void BM_PaintEventFrameX11(benchmark::State& state) {
    KivoWindow* held =
        HeldWindow(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (held == nullptr) {
        return;
    }
    GL::MakeCurrent(kivo::PaintEventArgs::FromExpose(held->expose));
    GL::SwapIntervalEXT(0);
    GL::ClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    for (auto _ : state) {
        GL::MakeCurrent(kivo::PaintEventArgs::FromExpose(held->expose));
        GL::Clear(GL::COLOR_BUFFER_BIT);
        if (!GL::SwapBuffers()) {
            state.SkipWithError(GL::LastError().c_str());
            break;
        }
    }
}

void BM_RawEglFrameX11(benchmark::State& state) {
    RawEglWindow* raw =
        RawWindow(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (raw == nullptr) {
        return;
    }
    eglMakeCurrent(raw->display, raw->surface, raw->surface, raw->context);
    eglSwapInterval(raw->display, 0);
    raw->clearColor(0.2f, 0.3f, 0.4f, 1.0f);
    for (auto _ : state) {
        eglMakeCurrent(raw->display, raw->surface, raw->surface, raw->context);
        raw->clear(0x00004000); // GL_COLOR_BUFFER_BIT
        if (eglSwapBuffers(raw->display, raw->surface) != EGL_TRUE) {
            state.SkipWithError("eglSwapBuffers failed");
            break;
        }
    }
    eglMakeCurrent(raw->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void BM_MakeCurrentHeldX11(benchmark::State& state) {
    KivoWindow* held = HeldWindow(state, 64, 64);
    if (held == nullptr) {
        return;
    }
    const NativeWindow window = NativeWindow::X11(held->display, held->window);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GL::MakeCurrent(window));
    }
}

void BM_RawEglMakeCurrentX11(benchmark::State& state) {
    RawEglWindow* raw = RawWindow(state, 64, 64);
    if (raw == nullptr) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            eglMakeCurrent(raw->display, raw->surface, raw->surface, raw->context));
    }
    eglMakeCurrent(raw->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void BM_FrameX11(benchmark::State& state) {
    Display* const display = PrivateDisplay(state);
    if (display == nullptr) {
        return;
    }
    XEvent expose{};
    const unsigned long window = kivo::testing::MakeX11Window(display, kSide, &expose);
    Frames(state, NativeWindow::X11(display, window));
    XDestroyWindow(display, window);
    XSync(display, False);
}

void BM_FrameWayland(benchmark::State& state) {
    static std::unique_ptr<kivo::testing::Weston> weston;
    if (weston == nullptr) {
        weston = std::make_unique<kivo::testing::Weston>(640, 480);
    }
    kivo::testing::WaylandClient client(weston->Socket());
    {
        kivo::testing::XdgWindow window(client, "kivo frames");
        Frames(state, window.Handle(kSide, kSide));
    }
    GL::Shutdown(); // before the connection goes
}

void BM_FrameOffscreen(benchmark::State& state) {
    kivo::OffscreenWindow window(kSide, kSide);
    Frames(state, window.Handle());
}

} // namespace

BENCHMARK(BM_PaintEventFrameX11)
    ->Args({64, 64})
    ->Args({800, 600})
    ->ArgNames({"w", "h"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawEglFrameX11)
    ->Args({64, 64})
    ->Args({800, 600})
    ->ArgNames({"w", "h"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeCurrentHeldX11)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawEglMakeCurrentX11)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameX11)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("interval")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWayland)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("interval")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOffscreen)
    ->Arg(0)
    ->ArgName("interval")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
