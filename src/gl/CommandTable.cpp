// The complete command table, its registry rows and the text that says why a
// command is not loaded.
#include "gl/CommandTable.hpp"

#include <algorithm>
#include <string>

#include "gl/CommandData.hpp"
#include "gl/ExtensionList.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {

CommandAddress gCommandTable[kCommandCount] = {};
TableContext gTableContext;
bool gCoreProfileTable = false;

void ClearCommandTable() noexcept {
    std::fill(std::begin(gCommandTable), std::end(gCommandTable), nullptr);
    gTableContext = {};
    gCoreProfileTable = false;
}

const CommandInfo& CommandAt(std::size_t index) noexcept {
    return kCommands[index];
}

std::size_t CommandCount() noexcept {
    return kCommandCount;
}

std::size_t FindCommand(std::string_view name) noexcept {
    const auto* end = std::end(kCommands);
    const auto* at = std::lower_bound(
        std::begin(kCommands), end, name,
        [](const CommandInfo& row, std::string_view wanted) { return row.name < wanted; });
    return at != end && at->name == name ? static_cast<std::size_t>(at - kCommands) : kCommandCount;
}

namespace {

std::string VersionText(int version) {
    return "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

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
    const TableContext& context = gTableContext;
    const bool core = context.filled && context.version != 0 && context.core;
    std::string text = index < kCommandCount ? Needs(kCommands[index], core)
                                             : std::string("it is no command of the registry");
    if (!context.filled) {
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
