/*
 * Hands out the window system in use: the installed replacement, or the EGL instance when there is
 * none.
 */
#include "context/window_system.hpp"

#include "context/egl_window_system.hpp"

namespace kivo::detail {

namespace {
// Set only through the test hook.
WindowSystem* installed = nullptr;
} // namespace

WindowSystem& CurrentWindowSystem() {
    return installed != nullptr ? *installed : EglWindowSystem::Instance();
}

// Null brings EGL back; passing the returned pointer in again undoes the call.
WindowSystem* InstallWindowSystemForTesting(WindowSystem* replacement) noexcept {
    WindowSystem* previous = installed;
    installed = replacement;
    return previous;
}

} // namespace kivo::detail
