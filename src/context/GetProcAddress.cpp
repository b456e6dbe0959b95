// GL::GetProcAddress: fills the entry-point table for the current context.
#include "kivo/GL.hpp"

#include <mutex>

#include "context/EntryPointTable.hpp"
#include "context/WindowSystem.hpp"

namespace kivo {

namespace {
// The table is process-wide while contexts are per thread: writers take turns.
std::mutex tableWriters;
} // namespace

void GL::GetProcAddress() {
    detail::WindowSystem& system = detail::CurrentWindowSystem();
    const std::lock_guard lock(tableWriters);
    // One lookup per row of the list, in list order, each stored unchecked. A
    // field is written only when its value changes, so threads whose lookups give
    // the same addresses (contexts of one driver) never write under a reader.
#define KIVO_DETAIL_LOOKUP(name, result, params, core, extensions)                                 \
    if (const auto found = reinterpret_cast<proc::name>(system.GetProcAddress(#name));             \
        name != found) {                                                                           \
        name = found;                                                                              \
    }
    KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_LOOKUP)
#undef KIVO_DETAIL_LOOKUP
}

namespace detail {

void NullEntryPointTable() noexcept {
    const std::lock_guard lock(tableWriters);
#define KIVO_DETAIL_NULL(name, result, params, core, extensions) GL::name = nullptr;
    KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_NULL)
#undef KIVO_DETAIL_NULL
}

} // namespace detail

} // namespace kivo
