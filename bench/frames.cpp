// The cost of one frame in each kind of window: clear, present through
// GL::SwapBuffers, at 256 x 256, in an X11 window of a private Xvfb, a Wayland
// toplevel of a private weston (headless, pixman) and an offscreen window, with
// swap interval 0 (the frame's own cost) and 1 (paced by the window system).
// The servers are started by the program and stopped at its end.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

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

void BM_FrameX11(benchmark::State& state) {
    static kivo::testing::PrivateXServer server;
    if (server.Name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    static Display* const display = XOpenDisplay(server.Name().c_str());
    if (display == nullptr) {
        state.SkipWithError("cannot open the private X display");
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

BENCHMARK(BM_FrameX11)->Arg(0)->Arg(1)->ArgName("interval")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWayland)->Arg(0)->Arg(1)->ArgName("interval")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOffscreen)->Arg(0)->ArgName("interval")->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
