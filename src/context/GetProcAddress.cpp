// GL::GetProcAddress: fills the entry-point table for the current context.
#include "kivo/GL.hpp"

#include "context/WindowSystem.hpp"

namespace kivo {

void GL::GetProcAddress() {
    detail::WindowSystem& system = detail::CurrentWindowSystem();
    // One lookup per row of the list, in list order, each stored unchecked.
#define KIVO_DETAIL_LOOKUP(name, result, params, core, extensions)                                 \
    name = reinterpret_cast<proc::name>(system.GetProcAddress(#name));
    KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_LOOKUP)
#undef KIVO_DETAIL_LOOKUP
}

} // namespace kivo
