// GL::Init and the operations that bind the rendering context to a window.
#include "kivo/GL.hpp"

#include "context/PixelFormat.hpp"
#include "context/WindowSystem.hpp"

namespace kivo {

namespace {

using detail::CurrentWindowSystem;

// Stores `hdc` (a reference the binding owns) in `held`, makes `hglrc` current
// through it, then gives back the reference that `held` had before, so device
// contexts do not pile up. Returns `hdc` when the context was made current, 0
// otherwise.
std::intptr_t MakeCurrentThrough(std::intptr_t& held, std::intptr_t hdc, std::intptr_t hglrc) {
    detail::WindowSystem& system = CurrentWindowSystem();
    const std::intptr_t replaced = held;
    held = hdc;
    const bool current = system.MakeCurrent(held, hglrc);
    if (replaced != 0) {
        system.ReleaseDC(replaced);
    }
    return current ? held : 0;
}

using SwapIntervalProc = std::int32_t (*)(std::int32_t interval);

} // namespace

std::array<std::intptr_t, 2> GL::Init(const NativeWindow& window) {
    std::array<std::intptr_t, 2> result{0, 0};
    detail::WindowSystem& system = CurrentWindowSystem();
    const std::intptr_t setup = system.GetDC(window);
    const std::int32_t format = system.ChoosePixelFormat(setup, detail::pfd);
    system.SetPixelFormat(setup, format, detail::pfd);
    // An earlier context is neither released nor deleted: it stays the caller's.
    sHGLRC = system.CreateContext(setup);
    system.ReleaseDC(setup);
    result[0] = MakeCurrent(window);
    result[1] = sHGLRC;
    GetProcAddress();
    return result;
}

std::intptr_t GL::MakeCurrent(const NativeWindow& window) {
    return MakeCurrentThrough(sHDC, CurrentWindowSystem().GetDC(window), sHGLRC);
}

std::intptr_t GL::MakeCurrent(const PaintEventArgs& e) {
    // The binding takes its own reference to the paint surface's device context,
    // so SwapBuffers can still present through it once the event is gone.
    const std::intptr_t hdc = e.Graphics.GetHdc();
    const bool retained = hdc != 0 && CurrentWindowSystem().RetainDC(hdc);
    return MakeCurrentThrough(sHDC, retained ? hdc : 0, sHGLRC);
}

bool GL::MakeCurrent() {
    return CurrentWindowSystem().MakeCurrent(sHDC, 0);
}

bool GL::SwapBuffers() {
    return CurrentWindowSystem().SwapBuffers(sHDC);
}

void GL::SwapIntervalEXT(std::int32_t interval) {
    const detail::ProcAddress found = CurrentWindowSystem().GetProcAddress("wglSwapIntervalEXT");
    if (found != nullptr) {
        reinterpret_cast<SwapIntervalProc>(found)(interval);
    }
}

} // namespace kivo
