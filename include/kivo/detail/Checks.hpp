// The checks the library makes before it calls OpenGL or writes a result: of
// GL's entry points, counts and arrays, and of KIVO's matrix arrays. The tests
// are inline and cheap; the throws are out of line and cold (src/common/Refusals.cpp,
// src/matrix/MatrixRefusals.cpp and, for entry points, src/gl/Refusals.cpp), so a
// wrapper stays a compare and a call. `operation` is always the
// operation's name without parentheses ("GL::Uniform4fv", "KIVO::Multiply");
// each message starts "<operation>(): ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::detail {

// Throws kivo::MissingEntryPoint for the operation GL::`operation` and the
// entry-point field at `field` (its name is the OpenGL function's).
[[noreturn, gnu::cold]] void ThrowMissingField(const void* field, const char* operation);

// Throws kivo::MissingEntryPoint(operation, function), for an operation
// outside GL that needs one of GL's entry points.
[[noreturn, gnu::cold]] void ThrowMissingEntryPoint(const char* operation, const char* function);

// Throws std::length_error: "<operation>(): the array holds <given> elements, <needed> needed".
[[noreturn, gnu::cold]] void ThrowTooShort(const char* operation, std::size_t needed,
                                           std::size_t given);

// Throws std::length_error: "<operation>(): a pointer is the address of one
// value, <needed> written: pass an array or a std::span of them".
[[noreturn, gnu::cold]] void ThrowPointerTooShort(const char* operation, std::size_t needed);

// Throws std::length_error: the amount needed does not fit in an address-sized count.
[[noreturn, gnu::cold]] void ThrowTooLarge(const char* operation);

// Throws std::length_error: "<operation>(): <what> <value> does not fit in <bits>
// bits, the width of addresses on this target".
[[noreturn, gnu::cold]] void ThrowNotAddressSized(const char* operation, const char* what,
                                                  std::int64_t value, int bits);

// Throws std::invalid_argument: "<operation>(): <what> is negative (<value>)".
[[noreturn, gnu::cold]] void ThrowNegative(const char* operation, const char* what,
                                           std::int64_t value);

// Throws std::invalid_argument: "<operation>(): the name holds no zero byte to end it".
[[noreturn, gnu::cold]] void ThrowUnterminatedName(const char* operation);

// Throws std::out_of_range: "<operation>(): <array>[<index>] is outside an array
// of <size> elements".
[[noreturn, gnu::cold]] void ThrowOutside(const char* operation, const char* array,
                                          std::int64_t index, std::size_t size);

// The entry in `field` (one of GL's entry-point fields), or a MissingEntryPoint
// throw when it is null. The one exception to the naming above: `operation` is
// the calling GL operation's own name (__func__) and the message says
// "GL::<operation>()", so neither name is written at the call (the same holds
// for the generated commands, src/gl/CommandTable.hpp).
template <class F>
[[gnu::always_inline]] inline F Entry(const F& field, const char* operation) {
    const F f = field;
    if (f == nullptr) [[unlikely]] {
        ThrowMissingField(&field, operation);
    }
    return f;
}

// `value` as a byte size or offset of type Address (OpenGL's pointer-sized
// GLsizeiptr and GLintptr): refused where it does not fit, which can only
// happen where addresses are narrower than 64 bits. No code on 64-bit targets.
template <class Address = std::intptr_t>
[[gnu::always_inline]] inline Address AddressSized(const char* operation, const char* what,
                                                   std::int64_t value) {
    if constexpr (sizeof(Address) < sizeof(std::int64_t)) {
        if (value < std::numeric_limits<Address>::min() ||
            value > std::numeric_limits<Address>::max()) [[unlikely]] {
            ThrowNotAddressSized(operation, what, value, 8 * static_cast<int>(sizeof(Address)));
        }
    }
    return static_cast<Address>(value);
}

// True while the context whose table this thread's calls go through is a
// core-profile one, which has none of the commands that OpenGL 3.1 removed.
// Each thread's own, like the table (set with it, and by GL::GetProcAddress).
extern constinit thread_local bool gCoreProfileTable;

// Throws kivo::MissingEntryPoint for GL::`operation`, which needs `function`.
[[noreturn, gnu::cold]] void ThrowRemovedCommand(const char* operation, const char* function);

// Refuses a command that core profiles removed (the OpenGL 1.0 and 1.1 ones are
// linked by name, not looked up) when the entry points are a core context's:
// the same MissingEntryPoint as for a later removed command, before the driver.
[[gnu::always_inline]] inline void RequireCompatibility(const char* operation,
                                                        const char* function) {
    if (gCoreProfileTable) [[unlikely]] {
        ThrowRemovedCommand(operation, function);
    }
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
// The plain-pointer forms of the same queries: a pointer is the address of one
// value, so a `pname` the library knows to write more is refused; one it does
// not know goes to OpenGL unchecked, as from C.
void RequireOneStateValue(const char* operation, std::uint32_t pname);
void RequireOneShaderValue(const char* operation, std::uint32_t pname);
void RequireOneProgramValue(const char* operation, std::uint32_t pname);

// Refuses a negative count of names or one above 1 for a plain pointer.
[[gnu::always_inline]] inline void RequireOneName(const char* operation, std::int32_t n) {
    if (n < 0) [[unlikely]] {
        ThrowNegative(operation, "n", n);
    }
    if (n > 1) [[unlikely]] {
        ThrowPointerTooShort(operation, static_cast<std::size_t>(n));
    }
}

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

// ---- Matrix arrays of KIVO (16 floats, the row-major Matrix4x4 fields) ----

inline constexpr std::size_t kMatrixElements = 16;

// Throws std::invalid_argument: "<operation>(): <name> is null".
[[noreturn, gnu::cold]] void ThrowNullArray(const char* operation, const char* name);
// Throws std::out_of_range: "<operation>(): <name> has <size> elements, needs 16".
[[noreturn, gnu::cold]] void ThrowShortArray(const char* operation, const char* name,
                                             std::size_t size);
// Writes what fits of a short `dst` (not null), in index order, then throws
// std::out_of_range as ThrowShortArray.
[[noreturn, gnu::cold]] void WriteShortArray(const float* m, std::span<float> dst,
                                             const char* operation);
// Throw the std::out_of_range of KIVO::Perspective and of
// Matrix4x4::CreatePerspectiveFieldOfView for the argument 1..4 that
// Matrix4x4::RefusedPerspectiveArgument refused.
[[noreturn, gnu::cold]] void RefusePerspective(int argument);
[[noreturn, gnu::cold]] void RefusePerspectiveFieldOfView(int argument);

[[gnu::always_inline]] inline void RequireNonNull(const float* data, const char* operation,
                                                  const char* name) {
    if (data == nullptr) [[unlikely]] {
        ThrowNullArray(operation, name);
    }
}

// The checks of an input (or in-place) array: not null, at least 16 elements.
[[gnu::always_inline]] inline void RequireMatrix(std::span<const float> array,
                                                 const char* operation, const char* name) {
    RequireNonNull(array.data(), operation, name);
    if (array.size() < kMatrixElements) [[unlikely]] {
        ThrowShortArray(operation, name, array.size());
    }
}

// Writes 16 floats into elements 0..15 of `dst` (not null). A shorter `dst`
// receives the elements it has, in index order, and then std::out_of_range.
[[gnu::always_inline]] inline void WriteElements(const float (&m)[16], std::span<float> dst,
                                                 const char* operation) {
    if (dst.size() < kMatrixElements) [[unlikely]] {
        WriteShortArray(m, dst, operation);
    }
    std::memcpy(dst.data(), m, sizeof m);
}

} // namespace kivo::detail
KIVO_DETAIL_EXPORT_END
