// A build without the Wayland backend (no wayland-client or wayland-egl found):
// the EGL window system holds no Wayland window, and a Wayland handle fails
// with the reason.
#include "context/LastError.hpp"
#include "context/wayland/WaylandWindows.hpp"

namespace kivo::detail {

WindowRecord* WaylandWindows::RecordFor(const NativeWindow&) {
    ReportFailure("this build of kivo has no Wayland backend (it was built without "
                  "wayland-client and wayland-egl)");
    return nullptr;
}

WindowRecord* WaylandWindows::Find(const NativeWindow&) noexcept {
    return nullptr;
}

EGLSurface WaylandWindows::CreateSurface(WindowRecord&, EGLConfig, const EGLAttrib*) {
    return EGL_NO_SURFACE;
}

void WaylandWindows::SurfaceDestroyed(WindowRecord&) noexcept {}

void WaylandWindows::Resize(WindowRecord&, std::int32_t, std::int32_t) noexcept {}

std::string WaylandWindows::Problem(const WindowRecord&) const {
    return {};
}

void WaylandWindows::Remove(const WindowRecord&, const DisplayClosing&) noexcept {}

void WaylandWindows::ForEach(const std::function<void(WindowRecord&)>&) {}

void WaylandWindows::Clear(const DisplayClosing&) noexcept {}

std::size_t WaylandWindows::Records() const noexcept {
    return 0;
}

std::size_t WaylandWindows::Surfaces() const noexcept {
    return 0;
}

} // namespace kivo::detail
