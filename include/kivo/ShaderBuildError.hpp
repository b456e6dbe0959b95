// kivo::ShaderBuildError: what KIVO::BuildProgram throws when a stage does not
// compile or the program does not link.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// A shader program that could not be built. what() is "KIVO::BuildProgram():
// the <stage> stage does not compile (lines 3, 7): <log>" or "... the program
// does not link: <log>". Everything the build made is deleted before it is thrown.
class ShaderBuildError : public std::runtime_error {
public:
    // `stage` is the shader stage enumerant (GL::VERTEX_SHADER ...) that failed,
    // or 0 when the stages compiled and the link failed.
    ShaderBuildError(std::uint32_t stage, std::string log);

    // The stage enumerant that failed to compile; 0 for a link failure.
    std::uint32_t stage() const noexcept { return stage_; }
    // The stage's compile log, or the program's link log, as OpenGL wrote it.
    const std::string& log() const noexcept { return log_; }
    // The source line numbers the log names, ascending, each once (read from the
    // "0:12(5):", "0(12) :" and "ERROR: 0:12:" forms drivers write); empty when
    // it names none.
    const std::vector<std::int32_t>& lines() const noexcept { return lines_; }

    // "vertex", "fragment", "geometry", "tessellation control",
    // "tessellation evaluation", "compute"; "" for any other value.
    static const char* StageName(std::uint32_t stage) noexcept;
    // The line numbers `log` names, as lines() reads them.
    static std::vector<std::int32_t> LinesOf(const std::string& log);

private:
    std::uint32_t stage_;
    std::string log_;
    std::vector<std::int32_t> lines_;
};

} // namespace kivo

KIVO_DETAIL_EXPORT_END
