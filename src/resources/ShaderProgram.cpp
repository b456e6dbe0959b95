#include <cstdio>
#include <optional>
#include <string>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"

namespace kivo {
namespace {

// Creates, fills and compiles one shader, attaches it when it compiled and
// deletes it in every case. `Source` is text or bytes: GL::ShaderSource makes
// the same single-source upload from either.
template <class Source>
std::optional<std::string> CompileAndAttach(std::uint32_t program, std::uint32_t type,
                                            const Source& source) {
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

} // namespace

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
