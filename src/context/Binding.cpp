// GL::Init and the operations that bind the rendering context to a window.
#include "kivo/GL.hpp"

#include "context/EntryPointTable.hpp"
#include "context/LastError.hpp"
#include "context/PixelFormat.hpp"
#include "context/WindowSystem.hpp"

namespace kivo {

namespace {

using detail::CurrentWindowSystem;
using detail::OperationScope;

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

using SwapIntervalProc = std::int32_t(KIVO_APIENTRY*)(std::int32_t interval);

} // namespace

std::array<std::intptr_t, 2> GL::Init(const NativeWindow& window) {
    const OperationScope scope("GL::Init");
    const std::array<std::intptr_t, 2> result = InitWith(window, nullptr);
    scope.Finish(result[0] != 0 && result[1] != 0, "the window system refused the window");
    return result;
}

std::array<std::intptr_t, 2> GL::Init(const NativeWindow& window, const ContextOptions& options) {
    const OperationScope scope("GL::Init");
    const std::array<std::intptr_t, 2> result = InitWith(window, &options);
    scope.Finish(result[0] != 0 && result[1] != 0, "the window system refused the window");
    return result;
}

// Init's steps; with `options`, through the window system's option forms, and
// a context that cannot be created ends it there with {0, 0}, the binding
// left as it was.
std::array<std::intptr_t, 2> GL::InitWith(const NativeWindow& window,
                                          const ContextOptions* options) {
    std::array<std::intptr_t, 2> result{0, 0};
    detail::WindowSystem& system = CurrentWindowSystem();
    const std::intptr_t setup = system.GetDC(window);
    if (options == nullptr) {
        const std::int32_t format = system.ChoosePixelFormat(setup, detail::pfd);
        system.SetPixelFormat(setup, format, detail::pfd);
    } else {
        const std::int32_t format = system.ChoosePixelFormatWith(setup, detail::pfd, *options);
        system.SetPixelFormatWith(setup, format, detail::pfd, *options);
    }
    const std::intptr_t created = options == nullptr ? system.CreateContext(setup)
                                                     : system.CreateContextWith(setup, *options);
    system.ReleaseDC(setup);
    if (options != nullptr && created == 0) {
        return result;
    }
    const std::intptr_t replaced = sHGLRC;
    sHGLRC = created;
    result[0] = MakeCurrent(window);
    result[1] = sHGLRC;
    // Nothing can use the replaced context again: it goes (its handle is stale).
    if (replaced != 0 && replaced != sHGLRC) {
        system.DeleteContext(replaced);
    }
    GetProcAddress();
    return result;
}

std::intptr_t GL::MakeCurrent(const NativeWindow& window) {
    const OperationScope scope("GL::MakeCurrent");
    const std::intptr_t hdc = MakeCurrentThrough(sHDC, CurrentWindowSystem().GetDC(window), sHGLRC);
    scope.Finish(hdc != 0, "the window system did not make the context current");
    return hdc;
}

std::intptr_t GL::MakeCurrent(const PaintEventArgs& e) {
    const OperationScope scope("GL::MakeCurrent");
    // The binding takes its own reference to the paint surface's device context,
    // so SwapBuffers can still present through it once the event is gone.
    const std::intptr_t painted = e.Graphics.GetHdc();
    const bool retained = painted != 0 && CurrentWindowSystem().RetainDC(painted);
    const std::intptr_t hdc = MakeCurrentThrough(sHDC, retained ? painted : 0, sHGLRC);
    scope.Finish(hdc != 0, "the window system did not make the context current");
    return hdc;
}

bool GL::MakeCurrent() {
    const OperationScope scope("GL::MakeCurrent");
    return scope.Finish(CurrentWindowSystem().MakeCurrent(sHDC, 0),
                        "the window system did not release the context");
}

bool GL::SwapBuffers() {
    const OperationScope scope("GL::SwapBuffers");
    return scope.Finish(CurrentWindowSystem().SwapBuffers(sHDC),
                        "the window system did not swap the buffers");
}

void GL::SwapIntervalEXT(std::int32_t interval) {
    const detail::ProcAddress found = CurrentWindowSystem().GetProcAddress("wglSwapIntervalEXT");
    if (found != nullptr) {
        reinterpret_cast<SwapIntervalProc>(found)(interval);
    }
}

bool GL::ForgetWindow(const NativeWindow& window) {
    const OperationScope scope("GL::ForgetWindow");
    const bool held = CurrentWindowSystem().ForgetWindow(window, true);
    scope.Finish(true, {});
    return held;
}

bool GL::ResizeWindow(const NativeWindow& window, std::int32_t width, std::int32_t height) {
    const OperationScope scope("GL::ResizeWindow");
    return scope.Finish(CurrentWindowSystem().ResizeWindow(window, width, height),
                        "the window system did not resize the window");
}

void GL::Shutdown() {
    const OperationScope scope("GL::Shutdown");
    CurrentWindowSystem().Shutdown();
    sHDC = 0;
    sHGLRC = 0;
    detail::NullEntryPointTable();
    scope.Finish(true, {});
}

std::string GL::LastError() {
    return detail::LastFailure();
}

} // namespace kivo
