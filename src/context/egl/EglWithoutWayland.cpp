// A build without the Wayland backend (no wayland-client or wayland-egl found):
// the EGL window system holds no Wayland window, and a Wayland handle fails
// with the reason.
#include "context/LastError.hpp"
#include "context/wayland/WaylandWindows.hpp"

namespace kivo::detail {

EglWindowRecord* WaylandWindows::RecordFor(const NativeWindow&) {
    ReportFailure("this build of kivo has no Wayland backend (it was built without "
                  "wayland-client and wayland-egl)");
    return nullptr;
}

EglWindowRecord* WaylandWindows::Find(const NativeWindow&) noexcept {
    return nullptr;
}

EGLSurface WaylandWindows::CreateSurface(EglWindowRecord&, EGLConfig, const EGLAttrib*) {
    return EGL_NO_SURFACE;
}

void WaylandWindows::SurfaceDestroyed(EglWindowRecord&) noexcept {}

void WaylandWindows::Resize(EglWindowRecord&, std::int32_t, std::int32_t) noexcept {}

std::string WaylandWindows::Problem(const EglWindowRecord&) const {
    return {};
}

void WaylandWindows::Remove(const EglWindowRecord&, const DisplayClosing&) noexcept {}

void WaylandWindows::ForEach(const std::function<void(EglWindowRecord&)>&) {}

void WaylandWindows::Clear(const DisplayClosing&) noexcept {}

std::size_t WaylandWindows::Records() const noexcept {
    return 0;
}

std::size_t WaylandWindows::Surfaces() const noexcept {
    return 0;
}

} // namespace kivo::detail
