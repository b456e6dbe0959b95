#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "kivo/ShaderBuildError.hpp"

namespace kivo {
namespace {

// Creates, fills and compiles one shader, attaches it when it compiled and
// deletes it in every case. `Source` is text or bytes: GL::ShaderSource makes
// the same single-source upload from either.
bool IsShaderStage(std::uint32_t type) noexcept {
    return *ShaderBuildError::StageName(type) != '\0';
}

// Refuses a `type` that is no shader stage, before any call: OpenGL would make
// no shader, and the failure would read as a compile with an empty log.
void RequireShaderStage(const char* operation, std::uint32_t type) {
    if (!IsShaderStage(type)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(type));
        throw std::invalid_argument(std::string(operation) + "(): " + hex +
                                    " is no shader stage (VERTEX_SHADER, FRAGMENT_SHADER, "
                                    "GEOMETRY_SHADER, TESS_CONTROL_SHADER, "
                                    "TESS_EVALUATION_SHADER, COMPUTE_SHADER)");
    }
}

template <class Source>
std::optional<std::string> CompileAndAttach(std::uint32_t program, std::uint32_t type,
                                            const Source& source) {
    RequireShaderStage("KIVO::AttachShaderSource", type);
    const std::uint32_t shader = GL::CreateShader(type);
    std::optional<std::string> log;
    try {
        GL::ShaderSource(shader, source);
        GL::CompileShader(shader);
        if (GL::GetShaderiv(shader, GL::COMPILE_STATUS) != 0) {
            GL::AttachShader(program, shader);
        } else {
            log = GL::GetShaderInfoLog(shader);
        }
    } catch (...) {
        // A missing entry point: still free the shader if that can be done.
        if (GL::glDeleteShader != nullptr) {
            GL::glDeleteShader(shader);
        }
        throw;
    }
    GL::DeleteShader(shader);
    return log;
}

// One console line: prefix, log, "]", line end, written as one block of UTF-8.
void PrintCompileFailure(const char* prefix, const std::string& log) {
    std::string line = prefix;
    line += log;
    line += "]\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// "vertえらー[", "fragえらー[" and "linkえらー[" in UTF-8 (U+3048 U+3089 U+30FC).
constexpr const char* vertPrefix = "vert\xE3\x81\x88\xE3\x82\x89\xE3\x83\xBC[";
constexpr const char* fragPrefix = "frag\xE3\x81\x88\xE3\x82\x89\xE3\x83\xBC[";
constexpr const char* linkPrefix = "link\xE3\x81\x88\xE3\x82\x89\xE3\x83\xBC[";

// Deletes the program and the shaders of a build that is given up.
void DeleteBuild(std::uint32_t program, const std::vector<std::uint32_t>& shaders) noexcept {
    if (GL::glDeleteShader != nullptr) {
        for (const std::uint32_t shader : shaders) {
            GL::glDeleteShader(shader);
        }
    }
    if (program != 0 && detail::LoadedCommand(detail::command::glDeleteProgram) != nullptr) {
        GL::DeleteProgram(program);
    }
}

} // namespace

std::uint32_t KIVO::BuildProgram(std::initializer_list<ShaderStage> stages) {
    return BuildProgram(std::span<const ShaderStage>(stages.begin(), stages.size()));
}

std::uint32_t KIVO::BuildProgram(std::span<const ShaderStage> stages) {
    if (stages.empty()) {
        throw std::invalid_argument("KIVO::BuildProgram(): no stage to build");
    }
    for (const ShaderStage& stage : stages) {
        RequireShaderStage("KIVO::BuildProgram", stage.type);
    }
    std::uint32_t program = 0;
    std::vector<std::uint32_t> shaders;
    shaders.reserve(stages.size());
    try {
        program = GL::CreateProgram();
        for (const ShaderStage& stage : stages) {
            const std::uint32_t shader = GL::CreateShader(stage.type);
            if (shader == 0) {
                throw ShaderBuildError(stage.type, "OpenGL made no shader of this stage "
                                                   "(the context does not offer it)");
            }
            shaders.push_back(shader);
            GL::ShaderSource(shader, stage.source);
            GL::CompileShader(shader);
            if (GL::GetShaderiv(shader, GL::COMPILE_STATUS) == 0) {
                throw ShaderBuildError(stage.type, GL::GetShaderInfoLog(shader));
            }
            GL::AttachShader(program, shader);
        }
        GL::LinkProgram(program);
        if (GL::GetProgramiv(program, GL::LINK_STATUS) == 0) {
            throw ShaderBuildError(0, GL::GetProgramInfoLog(program));
        }
    } catch (...) {
        DeleteBuild(program, shaders);
        throw;
    }
    // The program keeps its attached shaders alive; the names go.
    for (const std::uint32_t shader : shaders) {
        GL::DeleteShader(shader);
    }
    return program;
}

std::optional<std::string> KIVO::AttachShaderSource(std::uint32_t program, std::uint32_t type,
                                                    std::string_view source) {
    return CompileAndAttach(program, type, source);
}

std::optional<std::string> KIVO::AttachShaderSource(std::uint32_t program, std::uint32_t type,
                                                    std::span<const std::uint8_t> source) {
    return CompileAndAttach(program, type, source);
}

std::uint32_t KIVO::CreateLinkProgram(std::string_view vert, std::string_view frag) {
    const std::uint32_t program = GL::CreateProgram();
    if (const auto log = AttachShaderSource(program, GL::VERTEX_SHADER, vert)) {
        PrintCompileFailure(vertPrefix, *log);
    }
    if (const auto log = AttachShaderSource(program, GL::FRAGMENT_SHADER, frag)) {
        PrintCompileFailure(fragPrefix, *log);
    }
    GL::LinkProgram(program);
    // A program that does not link is reported like a stage that does not
    // compile (its log); the name is returned all the same.
    if (GL::GetProgramiv(program, GL::LINK_STATUS) == 0) {
        PrintCompileFailure(linkPrefix, GL::GetProgramInfoLog(program));
    }
    return program;
}

} // namespace kivo
