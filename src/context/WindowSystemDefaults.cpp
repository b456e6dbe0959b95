// What a window system does unless it does better: no resizing and nothing to
// refresh (it knows its windows' sizes), one display for every context and
// lookups one by one.
#include "context/WindowSystem.hpp"

namespace kivo::detail {

bool WindowSystem::ResizeWindow(const NativeWindow&, std::int32_t, std::int32_t) {
    return true;
}

void WindowSystem::RefreshSurfaceSize(std::intptr_t, bool) {}

bool WindowSystem::CanDrawWith(std::intptr_t, std::intptr_t) {
    return true;
}

void WindowSystem::GetProcAddresses(const char* const* names, std::size_t count, ProcAddress* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = GetProcAddress(names[i]);
    }
}

} // namespace kivo::detail
