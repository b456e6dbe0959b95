// The checks GL makes before it calls OpenGL. The tests are inline and cheap;
// the throws are out of line and cold, so a wrapper stays a compare and a call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::detail {

// Throws kivo::MissingEntryPoint for the operation GL::`operation` and the
// entry-point field at `field` (its name is the OpenGL function's).
[[noreturn, gnu::cold]] void ThrowMissingField(const void* field, const char* operation);

// Throws std::length_error: "<operation>(): the array holds <given> elements, <needed> needed".
[[noreturn, gnu::cold]] void ThrowTooShort(const char* operation, std::size_t needed,
                                           std::size_t given);

// Throws std::length_error: the amount needed does not fit in an address-sized count.
[[noreturn, gnu::cold]] void ThrowTooLarge(const char* operation);

// Throws std::invalid_argument: "<operation>(): <what> is negative (<value>)".
[[noreturn, gnu::cold]] void ThrowNegative(const char* operation, const char* what,
                                           std::int64_t value);

// The entry in `field` (one of GL's entry-point fields), or a MissingEntryPoint
// throw when it is null. `operation` is the calling operation's own name
// (__func__), so neither name is written at the call.
template <class F>
[[gnu::always_inline]] inline F Entry(const F& field, const char* operation) {
    const F f = field;
    if (f == nullptr) [[unlikely]] {
        ThrowMissingField(&field, operation);
    }
    return f;
}

// Refuses a negative count or size.
[[gnu::always_inline]] inline void RequireNotNegative(const char* operation, const char* what,
                                                      std::int64_t value) {
    if (value < 0) [[unlikely]] {
        ThrowNegative(operation, what, value);
    }
}

// Refuses an array of `given` elements when `needed` are read or written.
[[gnu::always_inline]] inline void RequireElements(const char* operation, std::size_t needed,
                                                   std::size_t given) {
    if (given < needed) [[unlikely]] {
        ThrowTooShort(operation, needed, given);
    }
}

// `per` x `count` elements, `count` known to be non-negative: refuses a shorter array.
[[gnu::always_inline]] inline void RequireGroups(const char* operation, std::size_t per,
                                                 std::int32_t count, std::size_t given) {
    RequireNotNegative(operation, "count", count);
    RequireElements(operation, per * static_cast<std::size_t>(count), given);
}

// ---- Checks that depend on OpenGL state or on the parameter name (src/gl) ----

// Refuses a value array of `given` elements for glGetIntegerv/glGetFloatv of `pname`.
void RequireStateValues(const char* operation, std::uint32_t pname, std::size_t given);
// The same for glGetShaderiv, glGetProgramiv and glLightfv.
void RequireShaderValues(const char* operation, std::uint32_t pname, std::size_t given);
void RequireProgramValues(const char* operation, std::uint32_t pname, std::size_t given);
void RequireLightValues(const char* operation, std::uint32_t pname, std::size_t given);

// Refuses pixels of `given` elements of `elementSize` bytes each for an image of
// width x height pixels of `format`/`type`, laid out by the current unpack state.
// No check while a pixel-unpack buffer is bound. Reads the unpack state with
// glGetIntegerv.
void RequirePixels(const char* operation, std::int32_t width, std::int32_t height,
                   std::uint32_t format, std::uint32_t type, std::size_t elementSize,
                   std::size_t given);

// Refuses indices of `given` elements of `elementSize` bytes for `count` indices of
// `type`, unless an element array buffer is bound (queried with glGetIntegerv).
void RequireIndices(const char* operation, std::int32_t count, std::uint32_t type,
                    std::size_t elementSize, std::size_t given);

} // namespace kivo::detail
