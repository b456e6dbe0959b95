// Checks and writes shared by the matrix operations of KIVO on matrix arrays
// (16 floats, the row-major Matrix4x4 fields).
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

#include "kivo/Numerics.hpp"

namespace kivo::detail {

inline constexpr std::size_t kMatrixElements = 16;

// Throws std::invalid_argument "<operation>: <name> is null".
[[noreturn]] void ThrowNullArray(const char* operation, const char* name);
// Throws std::out_of_range "<operation>: <name> has <size> elements, needs 16".
[[noreturn]] void ThrowShortArray(const char* operation, const char* name, std::size_t size);

inline void RequireNonNull(const float* data, const char* operation, const char* name) {
    if (data == nullptr)
        ThrowNullArray(operation, name);
}

// Writes 16 floats into elements 0..15 of `dst` (not null). A shorter `dst`
// receives the elements it has, in index order, and then std::out_of_range.
inline void WriteElements(const float (&m)[16], std::span<float> dst, const char* operation) {
    if (dst.size() >= kMatrixElements) {
        std::memcpy(dst.data(), m, sizeof m);
        return;
    }
    std::memcpy(dst.data(), m, dst.size() * sizeof(float));
    ThrowShortArray(operation, "dst", dst.size());
}

inline void CopyFields(const Matrix4x4& m, float (&out)[16]) {
    std::memcpy(out, static_cast<const void*>(&m), sizeof out);
}

} // namespace kivo::detail
