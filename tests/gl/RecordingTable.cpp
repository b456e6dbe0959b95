/*
 * Swaps GL's function-pointer fields for recorders, with one macro list driving the saving,
 * installing, restoring, nulling and naming of fields. Constructing the object saves the fields
 * and empties the log; a call through a field then appends its name and arguments, which Calls()
 * exposes by reference. Both the saved fields and the log are globals, so two objects must not be
 * alive at once: the second would save the first one's recorders as the originals.
 */
#include "RecordingTable.hpp"

#include <type_traits>

#include "kivo/GL.hpp"

namespace kivo::testing {

namespace {

std::vector<RecordedCall> gCalls;

template <class A>
std::uint64_t Bits(A value) {
    if constexpr (std::is_pointer_v<A>) {
        return reinterpret_cast<std::uintptr_t>(value);
    } else {
        // Signed values are sign-extended, so an int of -1 is recorded as 0xFFFFFFFFFFFFFFFF.
        return static_cast<std::uint64_t>(value);
    }
}

// One recorder per function type and name: records the call, writes nothing,
// returns a zero result.
template <const char* Name, class F>
struct Recorder;

template <const char* Name, class R, class... A>
struct Recorder<Name, R(KIVO_APIENTRY*)(A...)> {
    static R KIVO_APIENTRY Call(A... args) {
        gCalls.push_back({Name, {Bits(args)...}});
        if constexpr (!std::is_void_v<R>) {
            return R{};
        }
    }
};

// A string literal cannot be a template argument, so each name gets a constant array of its own
// for Recorder to take.
#define KIVO_NAME(name, result, params, core, extensions) constexpr char k_##name[] = #name;
KIVO_GL_ENTRY_POINTS(KIVO_NAME)
#undef KIVO_NAME

struct Saved {
#define KIVO_SAVED(name, result, params, core, extensions) proc::name name = GL::name;
    KIVO_GL_ENTRY_POINTS(KIVO_SAVED)
#undef KIVO_SAVED
};

Saved gSaved;

} // namespace

RecordingTable::RecordingTable() {
    // Saved's member initialisers read GL's fields at this moment, so this must come before the
    // recorders are installed below.
    gSaved = Saved{};
    gCalls.clear();
#define KIVO_INSTALL(name, result, params, core, extensions)                                       \
    GL::name = &Recorder<k_##name, proc::name>::Call;
    KIVO_GL_ENTRY_POINTS(KIVO_INSTALL)
#undef KIVO_INSTALL
}

RecordingTable::~RecordingTable() {
#define KIVO_RESTORE(name, result, params, core, extensions) GL::name = gSaved.name;
    KIVO_GL_ENTRY_POINTS(KIVO_RESTORE)
#undef KIVO_RESTORE
    gCalls.clear();
}

const std::vector<RecordedCall>& RecordingTable::Calls() const {
    return gCalls;
}

void RecordingTable::Clear() {
    gCalls.clear();
}

bool RecordingTable::SetNull(std::string_view function) {
#define KIVO_NULL(name, result, params, core, extensions)                                          \
    if (function == #name) {                                                                       \
        GL::name = nullptr;                                                                        \
        return true;                                                                               \
    }
    KIVO_GL_ENTRY_POINTS(KIVO_NULL)
#undef KIVO_NULL
    return false;
}

std::vector<std::string> RecordingTable::FieldNames() {
    return {
#define KIVO_FIELD_NAME(name, result, params, core, extensions) #name,
        KIVO_GL_ENTRY_POINTS(KIVO_FIELD_NAME)
#undef KIVO_FIELD_NAME
    };
}

} // namespace kivo::testing
