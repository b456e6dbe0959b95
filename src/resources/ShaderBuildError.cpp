/*
 * Turns the log of a failed shader build into an exception with a readable message and the source
 * lines the log names. The log is cut into lines, each line is matched against the known driver
 * formats, and the numbers found are sorted and kept once each. Stage 0 stands for a failed link.
 */
#include "kivo/ShaderBuildError.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "kivo/GL.hpp"

namespace kivo {

namespace {

// Reads the digits at `at` into `value`; false when there are none (or too many).
bool ReadNumber(std::string_view text, std::size_t& at, std::int32_t& value) {
    const std::size_t start = at;
    std::int64_t number = 0;
    // Nine digits at most, so the value (up to 999,999,999) fits 32 bits. A tenth digit stays
    // unread and fails the caller's test of the next character.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9) {
        number = number * 10 + (text[at] - '0');
        ++at;
    }
    value = static_cast<std::int32_t>(number);
    return at > start;
}

// Moves `at` past `what` only on a match, so a failed try leaves the position for the next one.
bool Skip(std::string_view text, std::size_t& at, std::string_view what) {
    if (text.substr(at, what.size()) == what) {
        at += what.size();
        return true;
    }
    return false;
}

// The source line one log line names: "0:12(5): ..." (Mesa), "0(12) : ..."
// (NVIDIA), "ERROR: 0:12: ..." (AMD, Intel on Windows); 0 when none.
std::int32_t LineNamed(std::string_view line) {
    std::size_t at = 0;
    if (!Skip(line, at, "ERROR: ") && !Skip(line, at, "WARNING: ")) {
        Skip(line, at, "error: ");
    }
    std::int32_t source = 0;
    std::int32_t number = 0;
    if (!ReadNumber(line, at, source)) {
        return 0;
    }
    // "0:12(5): ..." reads source 0, then 12, and the "(" after it confirms a line number. "2
    // errors" stops at the space and gives 0.
    if (Skip(line, at, ":")) {
        if (ReadNumber(line, at, number) && at < line.size() &&
            (line[at] == '(' || line[at] == ':')) {
            return number;
        }
    } else if (Skip(line, at, "(")) {
        if (ReadNumber(line, at, number) && Skip(line, at, ")")) {
            return number;
        }
    }
    return 0;
}

std::string Describe(std::uint32_t stage, const std::string& log,
                     const std::vector<std::int32_t>& lines) {
    std::string text = "KIVO::BuildProgram(): ";
    if (stage == 0) {
        text += "the program does not link";
    } else {
        const char* name = ShaderBuildError::StageName(stage);
        text += "the ";
        text += *name != '\0' ? name : "shader";
        text += " stage does not compile";
        if (!lines.empty()) {
            text += lines.size() == 1 ? " (line " : " (lines ";
            for (std::size_t i = 0; i < lines.size(); ++i) {
                text += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
            }
            text += ")";
        }
    }
    text += ": ";
    text += log;
    // Also trims the space added above: with an empty log the message ends in "does not link:".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::vector<std::int32_t> ShaderBuildError::LinesOf(const std::string& log) {
    std::vector<std::int32_t> lines;
    std::string_view rest = log;
    while (!rest.empty()) {
        // Without a newline find gives npos, which the minimum turns into the rest of the text.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (const std::int32_t line = LineNamed(rest.substr(0, end)); line > 0) {
            lines.push_back(line);
        }
        // The last line may have no newline to step over, and removing more than is left would be
        // undefined.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // unique drops only neighbours that are equal, hence the sort: 12, 5, 12 becomes 5, 12.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// The base is built first, while `log` is still whole; lines_ then reads log_, so log_ must stay
// declared before lines_.
ShaderBuildError::ShaderBuildError(std::uint32_t stage, std::string log)
    : std::runtime_error(Describe(stage, log, LinesOf(log))), stage_(stage), log_(std::move(log)),
      lines_(LinesOf(log_)) {}

// An unknown stage gives an empty string, not null: callers test its first character without a
// null check.
const char* ShaderBuildError::StageName(std::uint32_t stage) noexcept {
    switch (stage) {
    case GL::VERTEX_SHADER:
        return "vertex";
    case GL::FRAGMENT_SHADER:
        return "fragment";
    case GL::GEOMETRY_SHADER:
        return "geometry";
    case GL::TESS_CONTROL_SHADER:
        return "tessellation control";
    case GL::TESS_EVALUATION_SHADER:
        return "tessellation evaluation";
    case GL::COMPUTE_SHADER:
        return "compute";
    default:
        return "";
    }
}

} // namespace kivo
