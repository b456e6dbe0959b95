// The registry revision the generated commands come from.
#include "gl/CommandData.hpp"
#include "kivo/GL.hpp"

namespace kivo {

std::string_view GL::RegistryRevision() noexcept {
    return detail::kRegistryRevision;
}

} // namespace kivo
