// The complete table of OpenGL commands that GL::GetProcAddress fills: one
// address per command of the registry, in the order of src/gl/CommandData.hpp
// (generated), null where the context does not offer the command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "gl/CommandIndex.hpp"
#include "gl/CommandInfo.hpp"
#include "gl/RegistryTypes.hpp"

namespace kivo::detail {

using CommandAddress = void (*)();

// The addresses, process-wide, written only by GL::GetProcAddress.
extern CommandAddress gCommandTable[];

// Nulls every address and forgets the context (GL::Shutdown).
void ClearCommandTable() noexcept;

// The registry row of the command at `index`, and the number of commands.
const CommandInfo& CommandAt(std::size_t index) noexcept;
std::size_t CommandCount() noexcept;

// The index of the command named `name` (exact match), or CommandCount().
std::size_t FindCommand(std::string_view name) noexcept;

// Throws kivo::MissingEntryPoint for the command at `index`, needed by the
// operation GL::`operation`.
[[noreturn, gnu::cold]] void ThrowCommandNotLoaded(std::size_t index, const char* operation);

// The command at `index` as its function type; throws when it is not loaded.
// `operation` is the calling operation's own name (__func__).
template <class F>
[[gnu::always_inline]] inline F Command(std::size_t index, const char* operation) {
    const CommandAddress address = gCommandTable[index];
    if (address == nullptr) [[unlikely]] {
        ThrowCommandNotLoaded(index, operation);
    }
    return reinterpret_cast<F>(address);
}

// The command `name` (glUniform2fv) through the table, as its registry type,
// for the operation that this is written in.
#define KIVO_COMMAND(name)                                                                         \
    ::kivo::detail::Command<::kivo::registry::name>(::kivo::detail::command::name, __func__)

// What the context that was current at the last GL::GetProcAddress was, for
// the messages of MissingEntryPoint.
struct TableContext {
    bool filled = false; // GL::GetProcAddress has run
    int version = 0;     // major * 10 + minor; 0: no context was current
    bool core = false;
};
extern TableContext gTableContext;

// "it needs OpenGL 3.1; the current context is OpenGL 3.0 compatibility": why
// `function` is not loaded, from the registry and gTableContext.
std::string WhyNotLoaded(std::string_view function);

} // namespace kivo::detail
