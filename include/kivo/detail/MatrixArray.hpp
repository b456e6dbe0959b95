// Checks and writes shared by the matrix operations of KIVO on matrix arrays
// (16 floats, the row-major Matrix4x4 fields). The tests are inline and cheap;
// the throws are out of line and cold.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace kivo::detail {

inline constexpr std::size_t kMatrixElements = 16;

// Throws std::invalid_argument "<operation>: <name> is null".
[[noreturn, gnu::cold]] void ThrowNullArray(const char* operation, const char* name);
// Throws std::out_of_range "<operation>: <name> has <size> elements, needs 16".
[[noreturn, gnu::cold]] void ThrowShortArray(const char* operation, const char* name,
                                             std::size_t size);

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

// Writes what fits of a short `dst` (not null), in index order, then throws
// std::out_of_range.
[[noreturn, gnu::cold]] void WriteShortArray(const float* m, std::span<float> dst,
                                             const char* operation);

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
