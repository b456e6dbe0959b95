// The --window run on Linux: Wayland or X11, as asked or as the session is.
#include <cstdlib>

#include "Run.hpp"

namespace demo {

int RunWindow(const Options& options) {
    switch (options.windowSystem) {
    case Options::WindowSystem::X11:
        return RunX11Window(options);
    case Options::WindowSystem::Wayland:
        return RunWaylandWindow(options);
    case Options::WindowSystem::Automatic:
        break;
    }
    // A Wayland session names its compositor; X11 programs run there through XWayland.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0' ? RunWaylandWindow(options)
                                                  : RunX11Window(options);
}

} // namespace demo
