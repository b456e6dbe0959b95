// GL::GetProcAddress: fills the 36 entry-point fields and the complete command
// table of the context current on this thread.
#include <array>
#include <mutex>
#include <vector>

#include "context/ContextRecords.hpp"
#include "context/EntryPointTable.hpp"
#include "context/WindowSystem.hpp"
#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo {

namespace {

// The 36 fields are process-wide while contexts are per thread: writers take
// turns, and each field is written only when its value changes, so threads
// whose lookups give the same addresses (contexts of one driver) never write
// under a reader. The complete tables are each context's own.
std::mutex tableWriters;

template <typename T>
void Store(T& entry, T value) noexcept {
    if (entry != value) {
        entry = value;
    }
}

// The places of the 36 fields' functions in the complete table, and every
// other place with its name (the fields' functions are not looked up twice).
struct FieldPlaces {
    std::array<std::size_t, 36> index{};
    std::vector<std::size_t> others; // every other place, in table order
    std::vector<const char*> names;  // their command names
};

const FieldPlaces& Places() {
    static const FieldPlaces places = [] {
        FieldPlaces p;
        std::vector<bool> isField(detail::CommandCount(), false);
        std::size_t at = 0;
#define KIVO_DETAIL_PLACE(name, result, params, core, extensions)                                  \
    p.index[at++] = detail::command::name;
        KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_PLACE)
#undef KIVO_DETAIL_PLACE
        for (const std::size_t i : p.index) {
            isField[i] = true;
        }
        for (std::size_t i = 0; i < detail::CommandCount(); ++i) {
            if (!isField[i]) {
                p.others.push_back(i);
                p.names.push_back(detail::CommandAt(i).name.data());
            }
        }
        return p;
    }();
    return places;
}

} // namespace

void GL::GetProcAddress() {
    detail::WindowSystem& system = detail::CurrentWindowSystem();
    const FieldPlaces& places = Places();
    detail::CommandTable& table = detail::TableToFill();
    // One lookup per row of the list, in list order, each stored unchecked, in
    // the field and in this context's table.
    std::array<detail::ProcAddress, 36> fields{};
    {
        std::size_t at = 0;
        const std::lock_guard lock(tableWriters);
#define KIVO_DETAIL_LOOKUP(name, result, params, core, extensions)                                 \
    fields[at] = system.GetProcAddress(#name);                                                     \
    Store(name, reinterpret_cast<proc::name>(fields[at++]));
        KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_LOOKUP)
#undef KIVO_DETAIL_LOOKUP
    }
    for (std::size_t at = 0; at < fields.size(); ++at) {
        table.Store(places.index[at], fields[at]);
    }

    // Then every other command of the registry, in the table's order.
    std::vector<detail::ProcAddress> found(places.names.size());
    system.GetProcAddresses(places.names.data(), places.names.size(), found.data());
    for (std::size_t i = 0; i < found.size(); ++i) {
        table.Store(places.others[i], found[i]);
    }

    const ContextVersion version = Version();
    table.Describe(detail::TableContext{true, version.major * 10 + version.minor,
                                        version.profile == Profile::Core, false});
    detail::gCoreProfileTable = version.profile == Profile::Core;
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
