// The complete tables of OpenGL commands that GL::GetProcAddress fills, one per
// context: one address per command of the registry, in the order of
// src/gl/CommandData.hpp (generated), null where the context does not offer
// the command.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gl/CommandIndex.hpp"
#include "gl/CommandInfo.hpp"
#include "gl/RegistryTypes.hpp"

namespace kivo::detail {

using CommandAddress = void (*)();
// One place of a table: written by the thread on which its context is current
// (GL::GetProcAddress) and nulled by any thread that deletes the context, read
// by the calls of the thread on which it is current.
using CommandSlot = std::atomic<CommandAddress>;

// What a table was filled for, for the messages of MissingEntryPoint.
struct TableContext {
    bool filled = false; // GL::GetProcAddress has run for it
    int version = 0;     // major * 10 + minor; 0: no context was current
    bool core = false;
    bool deleted = false; // its context was deleted since
};

// The addresses of every command for one context (each context kivo made has
// its own, and so has each thread for a context made current without kivo).
// All null until filled. One allocation.
class CommandTable {
public:
    CommandTable();
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;

    CommandSlot* Slots() noexcept { return slots_.get(); }
    const CommandSlot* Slots() const noexcept { return slots_.get(); }
    // Stores `address` for the command at `index` (only when it changes).
    void Store(std::size_t index, CommandAddress address) noexcept;
    void Describe(const TableContext& context) noexcept;
    TableContext Described() const noexcept;
    // Nulls every address; `deleted`: its context is gone.
    void Clear(bool deleted) noexcept;

private:
    std::unique_ptr<CommandSlot[]> slots_;
    std::atomic<std::uint32_t> described_{0};
};

// The table that this thread's calls go through: the one of the context
// current on this thread (kept after GL::MakeCurrent() releases it), or one
// whose places are all null. Never null.
#if defined(_WIN32)
#define KIVO_DETAIL_TLS_MODEL
#else
// The library is loaded with the program: its thread-local state is at a fixed
// offset from the thread pointer (one load, no call).
#define KIVO_DETAIL_TLS_MODEL [[gnu::tls_model("initial-exec")]]
#endif
KIVO_DETAIL_TLS_MODEL extern constinit thread_local const CommandSlot* tCommandSlots;
KIVO_DETAIL_TLS_MODEL extern constinit thread_local const CommandTable* tCommandTable;

// Makes `table` (null: the empty one) the one this thread's calls go through.
void UseCommandTable(const CommandTable* table) noexcept;

// The address this thread's calls reach for the command at `index` (null when none).
inline CommandAddress LoadedCommand(std::size_t index) noexcept {
    return tCommandSlots[index].load(std::memory_order_relaxed);
}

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
    const CommandAddress address = LoadedCommand(index);
    if (address == nullptr) [[unlikely]] {
        ThrowCommandNotLoaded(index, operation);
    }
    return reinterpret_cast<F>(address);
}

// The command `name` (glUniform2fv) through the table, as its registry type,
// for the operation that this is written in.
#define KIVO_COMMAND(name)                                                                         \
    ::kivo::detail::Command<::kivo::registry::name>(::kivo::detail::command::name, __func__)

// "it needs OpenGL 3.1; the current context is OpenGL 3.0 compatibility": why
// `function` is not loaded, from the registry and this thread's table.
std::string WhyNotLoaded(std::string_view function);

} // namespace kivo::detail
