#include "context/WindowSystem.hpp"

namespace kivo::detail {

namespace {
// Set only through the test hook.
WindowSystem* installed = nullptr;
} // namespace

WindowSystem& CurrentWindowSystem() {
    if (installed != nullptr) {
        return *installed;
    }
    return PlatformWindowSystem();
}

WindowSystem* InstallWindowSystemForTesting(WindowSystem* replacement) noexcept {
    WindowSystem* previous = installed;
    installed = replacement;
    return previous;
}

} // namespace kivo::detail
