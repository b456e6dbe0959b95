// The complete command table, its registry rows and the text that says why a
// command is not loaded.
#include "gl/CommandTable.hpp"

#include <algorithm>
#include <string>

#include "gl/CommandData.hpp"
#include "gl/ExtensionList.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {

namespace {

// The table of a thread without a context: every place null, never written.
CommandSlot noCommands[kCommandCount] = {};

// The three flags fill bits 0 to 2 of the packed description and the version sits above them, so
// another flag means changing the shift in both Describe and Described.
constexpr std::uint32_t kFilled = 1;
constexpr std::uint32_t kCore = 2;
constexpr std::uint32_t kDeleted = 4;

} // namespace

// Points at the null table rather than being null itself, so a slot can be read on a thread that
// never had a context.
constinit thread_local const CommandSlot* tCommandSlots = noCommands;
constinit thread_local const CommandTable* tCommandTable = nullptr;

// A copy taken by UseCommandTable; a later Describe on the same table does not change it.
constinit thread_local bool gCoreProfileTable = false;

// Sets the calling thread's three variables together. Only the pointer is kept, so the table must
// outlive its use here; null goes back to the empty table.
void UseCommandTable(const CommandTable* table) noexcept {
    tCommandTable = table;
    tCommandSlots = table != nullptr ? table->Slots() : noCommands;
    gCoreProfileTable = table != nullptr && table->Described().core;
}

CommandTable::CommandTable() : slots_(std::make_unique<CommandSlot[]>(kCommandCount)) {}

void CommandTable::Store(std::size_t index, CommandAddress address) noexcept {
    // An unchanged address is not written again, which spares other threads' cached copies when a
    // table is refilled. Relaxed order keeps each slot whole but orders nothing between slots.
    if (slots_[index].load(std::memory_order_relaxed) != address) {
        slots_[index].store(address, std::memory_order_relaxed);
    }
}

void CommandTable::Describe(const TableContext& context) noexcept {
    // Everything goes into one atomic word, so a reader cannot pair one context's version with
    // another's flags. A filled core 4.6 context gives 1 + 2 + 46 * 8 = 371.
    described_.store((context.filled ? kFilled : 0) | (context.core ? kCore : 0) |
                     (context.deleted ? kDeleted : 0) |
                     (static_cast<std::uint32_t>(context.version) << 3));
}

TableContext CommandTable::Described() const noexcept {
    const std::uint32_t bits = described_.load();
    return TableContext{(bits & kFilled) != 0, static_cast<int>(bits >> 3), (bits & kCore) != 0,
                        (bits & kDeleted) != 0};
}

void CommandTable::Clear(bool deleted) noexcept {
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        slots_[i].store(nullptr, std::memory_order_relaxed);
    }
    // A deleted context keeps its version and profile for WhyNotLoaded's text; otherwise the
    // description goes back to blank, as if never filled.
    TableContext described = deleted ? Described() : TableContext{};
    described.deleted = deleted;
    Describe(described);
}

// The index is not checked: it must be below kCommandCount, so FindCommand's result for an unknown
// name must be ruled out first.
const CommandInfo& CommandAt(std::size_t index) noexcept {
    return kCommands[index];
}

std::size_t CommandCount() noexcept {
    return kCommandCount;
}

std::size_t FindCommand(std::string_view name) noexcept {
    const auto* end = std::end(kCommands);
    // The binary search relies on kCommands being sorted by name in string_view order; a row out
    // of place could be missed. An unknown name gives kCommandCount.
    const auto* at = std::lower_bound(
        std::begin(kCommands), end, name,
        [](const CommandInfo& row, std::string_view wanted) { return row.name < wanted; });
    return at != end && at->name == name ? static_cast<std::size_t>(at - kCommands) : kCommandCount;
}

namespace {

std::string VersionText(int version) {
    // Versions are major * 10 + minor, so 46 becomes "OpenGL 4.6".
    return "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

// Lists the ways to get the command, joined by " or ", with the version for the caller's kind of
// profile first. A version that exists only in the other profile is named with that condition.
std::string Needs(const CommandInfo& command, bool core) {
    std::string ways;
    auto add = [&ways](const std::string& way) {
        ways.append(ways.empty() ? "" : " or ").append(way);
    };
    if (core) {
        if (command.core != 0) {
            add(VersionText(command.core));
        } else if (command.compat != 0) {
            add(VersionText(command.compat) + " in a compatibility profile");
        }
    } else if (command.compat != 0) {
        add(VersionText(command.compat));
    } else if (command.core != 0) {
        add(VersionText(command.core) + " in a core profile");
    }
    ForEachName(command.extensions, [&](std::string_view name) {
        std::string way(name);
        // The condition matters only to a core context; in a compatibility one the extension's
        // name is enough.
        if (core && ListsName(command.compatExtensions, name)) {
            way += " in a compatibility profile";
        }
        add(way);
    });
    return "it needs " + ways;
}

} // namespace

std::string WhyNotLoaded(std::string_view function) {
    const std::size_t index = FindCommand(function);
    const TableContext context =
        tCommandTable != nullptr ? tCommandTable->Described() : TableContext{};
    // Without a filled table and a context the profile means nothing, so the compatibility wording
    // is used.
    const bool core = context.filled && context.version != 0 && context.core;
    std::string text = index < kCommandCount ? Needs(kCommands[index], core)
                                             : std::string("it is no command of the registry");
    // Tested first because Clear keeps the filled flag and version of a deleted context, which the
    // last branch would otherwise report as current.
    if (context.deleted) {
        text += "; the context current on this thread was deleted (a GL::Init again on its "
                "window, GL::ForgetWindow or GL::Shutdown)";
    } else if (!context.filled) {
        text += "; GL::GetProcAddress has not run (GL::Init runs it)";
    } else if (context.version == 0) {
        text += "; no context was current at the last GL::GetProcAddress";
    } else {
        text += "; the current context is " + VersionText(context.version) +
                (context.core ? " core" : " compatibility");
    }
    return text;
}

} // namespace kivo::detail
