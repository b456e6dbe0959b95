// The operations of GL that carry text: name lookups, shader sources, info logs.
#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gl/Ascii.hpp"
#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo {

namespace {

// The longest info log GetShaderInfoLog asks for, terminator included. A driver
// that reports a larger length gets a buffer of this size.
constexpr std::int32_t kMaxInfoLog = 1 << 20;

// Calls lookup(program, name) with `name` converted to zero-terminated ASCII:
// on the stack for names up to 255 bytes, in a string beyond that.
template <class Lookup>
std::int32_t WithAsciiName(Lookup lookup, std::uint32_t program, std::string_view name) {
    char small[256];
    const std::size_t length = detail::AsciiLength(name);
    if (length < sizeof small) {
        *detail::ToAscii(name, small) = '\0';
        return lookup(program, small);
    }
    const std::string large = detail::ToAscii(name); // c_str() adds the zero byte
    return lookup(program, large.c_str());
}

// The bytes of a name as OpenGL takes them, refused when no zero byte ends it
// inside the array.
const char* TerminatedName(const char* operation, std::span<const std::uint8_t> name) {
    if (name.empty() || std::memchr(name.data(), 0, name.size()) == nullptr) {
        detail::ThrowUnterminatedName(operation);
    }
    return reinterpret_cast<const char*>(name.data());
}

} // namespace

std::int32_t GL::GetAttribLocation(std::uint32_t program, std::string_view name) {
    return WithAsciiName(detail::Entry(glGetAttribLocation, __func__), program, name);
}

std::int32_t GL::GetAttribLocation(std::uint32_t program, std::span<const std::uint8_t> name) {
    auto call = detail::Entry(glGetAttribLocation, __func__);
    return call(program, TerminatedName("GL::GetAttribLocation", name));
}

std::int32_t GL::GetUniformLocation(std::uint32_t program, std::string_view name) {
    return WithAsciiName(detail::Entry(glGetUniformLocation, __func__), program, name);
}

std::int32_t GL::GetUniformLocation(std::uint32_t program, std::span<const std::uint8_t> name) {
    auto call = detail::Entry(glGetUniformLocation, __func__);
    return call(program, TerminatedName("GL::GetUniformLocation", name));
}

void GL::ShaderSource(std::uint32_t shader, std::string_view source) {
    detail::Entry(glShaderSource, __func__);
    const std::string ascii = detail::ToAscii(source);
    ShaderSource(shader,
                 std::span(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()));
}

void GL::ShaderSource(std::uint32_t shader, std::span<const std::uint8_t> source) {
    auto call = detail::Entry(glShaderSource, __func__);
    if (source.size() > static_cast<std::size_t>(INT32_MAX)) {
        detail::ThrowTooLarge("GL::ShaderSource");
    }
    // An empty source is still one string, of length 0 (never a null string).
    const char* text = source.empty() ? "" : reinterpret_cast<const char*>(source.data());
    const auto length = static_cast<std::int32_t>(source.size());
    call(shader, 1, &text, &length);
}

namespace {

// An info log: its length through `query`, then at most that many bytes through
// `read`. Trust neither the count nor the terminator alone: keep the bytes
// before the first zero within the written count, itself taken within the buffer.
template <class Query, class Read>
std::string ReadInfoLog(Query query, Read read, std::uint32_t object) {
    std::int32_t length = 0;
    query(object, GL::INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    const std::int32_t capacity = std::min(length, kMaxInfoLog);
    std::string log(static_cast<std::size_t>(capacity), '\0');
    std::int32_t written = 0;
    read(object, capacity, &written, log.data());
    written = std::clamp(written, 0, capacity);
    const auto end = std::find(log.begin(), log.begin() + written, '\0');
    log.erase(end, log.end());
    detail::DecodeAscii(log);
    return log;
}

} // namespace

std::string GL::GetShaderInfoLog(std::uint32_t shader) {
    auto query = detail::Entry(glGetShaderiv, __func__);
    auto read = detail::Entry(glGetShaderInfoLog, __func__);
    return ReadInfoLog(query, read, shader);
}

std::string GL::GetProgramInfoLog(std::uint32_t program) {
    auto query = detail::Entry(glGetProgramiv, __func__);
    return ReadInfoLog(query, KIVO_COMMAND(glGetProgramInfoLog), program);
}

} // namespace kivo
