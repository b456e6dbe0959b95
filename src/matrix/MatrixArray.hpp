// Reading and writing matrix arrays (16 floats, row-major Matrix4x4 fields)
// with the argument checks shared by every matrix operation of KIVO.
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

// The whole matrix of a caller's array, after the null and length checks.
inline Matrix4x4 ReadMatrix(std::span<const float> array, const char* operation, const char* name) {
    RequireNonNull(array.data(), operation, name);
    if (array.size() < kMatrixElements)
        ThrowShortArray(operation, name, array.size());
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), array.data(), sizeof m);
    return m;
}

// Writes the 16 fields into elements 0..15. An array shorter than that receives
// the elements it has, in index order, and then std::out_of_range is thrown.
inline void WriteMatrix(const Matrix4x4& m, std::span<float> array, const char* operation,
                        const char* name) {
    if (array.size() >= kMatrixElements) {
        std::memcpy(array.data(), &m, sizeof m);
        return;
    }
    std::memcpy(array.data(), &m, array.size() * sizeof(float));
    ThrowShortArray(operation, name, array.size());
}

// Writes the 16 fields into an array already known to hold 16 elements.
inline void StoreMatrix(const Matrix4x4& m, std::span<float> array) {
    std::memcpy(array.data(), &m, sizeof m);
}

} // namespace kivo::detail
