// The helpers GL's array forms use on element arrays (kivo/ElementArray.hpp):
// addresses, counts, byte sizes and OpenGL type codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivo/ElementArray.hpp"
#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

namespace detail {

// Unconstrained: g++ took fifty times longer to declare the constrained alias
// than all the functions of this file, and every use is an ElementArray already.
template <class R>
using ElementOf = std::ranges::range_value_t<R>;

// The element address: the first element, or null for an empty array.
template <ElementArray R>
inline auto Address(R& array) noexcept {
    auto* first = std::ranges::data(array);
    using Pointer = std::conditional_t<std::is_const_v<std::remove_pointer_t<decltype(first)>>,
                                       const void*, void*>;
    return std::ranges::size(array) == 0 ? Pointer{} : static_cast<Pointer>(first);
}

// The element address moved by `off` elements (not compared with the length;
// null for an empty array). Computed on the integer value of the address, so
// an offset outside the array is no undefined pointer arithmetic.
template <ElementArray R>
inline auto AddressAt(R& array, std::int32_t off) noexcept {
    auto first = Address(array);
    using Pointer = decltype(first);
    if (first == nullptr) {
        return first;
    }
    const auto step = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(off)) *
                      static_cast<std::uintptr_t>(sizeof(ElementOf<R>));
    return reinterpret_cast<Pointer>(reinterpret_cast<std::uintptr_t>(first) + step);
}

// The number of elements.
template <ElementArray R>
inline std::size_t Count(const R& array) noexcept {
    return static_cast<std::size_t>(std::ranges::size(array));
}

// The array byte size, as OpenGL's full-width byte count. A live array never
// spans more than PTRDIFF_MAX bytes, so the product cannot overflow.
template <ElementArray R>
inline std::intptr_t ByteSize(const R& array) noexcept {
    return static_cast<std::intptr_t>(Count(array) * sizeof(ElementOf<R>));
}

// The OpenGL type code of element type T, by exact match; 0 for any other type.
template <class T>
inline constexpr std::uint32_t TypeCode() noexcept {
    if constexpr (std::same_as<T, std::uint8_t>) {
        return 0x1401; // UNSIGNED_BYTE
    } else if constexpr (std::same_as<T, std::uint16_t>) {
        return 0x1403; // UNSIGNED_SHORT
    } else if constexpr (std::same_as<T, std::uint32_t>) {
        return 0x1405; // UNSIGNED_INT
    } else if constexpr (std::same_as<T, std::int8_t>) {
        return 0x1400; // BYTE
    } else if constexpr (std::same_as<T, std::int16_t>) {
        return 0x1402; // SHORT
    } else if constexpr (std::same_as<T, std::int32_t>) {
        return 0x1404; // INT
    } else if constexpr (std::same_as<T, float>) {
        return 0x1406; // FLOAT
    } else if constexpr (std::same_as<T, double>) {
        return 0x140A; // DOUBLE
    } else {
        return 0;
    }
}

} // namespace detail
} // namespace kivo
KIVO_DETAIL_EXPORT_END
