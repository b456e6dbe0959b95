// The --window run on Wayland in a build without Wayland's development files.
#include <stdexcept>

#include "Run.hpp"

namespace demo {

int RunWaylandWindow(const Options&) {
    throw std::runtime_error("--wayland: this build has no Wayland support (it was built "
                             "without wayland-client); use --x11");
}

} // namespace demo
