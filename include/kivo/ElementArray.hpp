// Element arrays: the caller-owned contiguous ranges that GL's array forms take
// (std::vector, std::array, C arrays, std::span, ...). GL hands OpenGL the
// address of the first element and never copies the elements.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <concepts>
#include <span> // the range concepts and std::ranges::data/size, without all of <ranges>
#include <type_traits>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// Any contiguous range that knows its size; its elements may be of any type.
template <class R>
concept ElementArray = std::ranges::contiguous_range<R> && std::ranges::sized_range<R>;

// An element array whose elements are exactly T (const or not).
template <class R, class T>
concept ElementArrayOf = ElementArray<R> && std::same_as<std::ranges::range_value_t<R>, T>;

// An element array of T that OpenGL may write through (its elements are not const).
template <class R, class T>
concept WritableElementArrayOf = ElementArrayOf<R, T> &&
    !std::is_const_v<std::remove_reference_t<std::ranges::range_reference_t<R>>>;

// Any integer type but bool: an attribute index, or a byte offset into a bound
// buffer written as a number (`0`, `NULL`, `3 * sizeof(float)`).
template <class I>
concept IntegerValue = std::integral<I> && !std::same_as<std::remove_cv_t<I>, bool>;

// A plain pointer to T that OpenGL writes through, such as `&value` or
// `v.data()`: `P` as deduced for a forwarding reference, so that a C array,
// which is an element array, keeps to the checked forms instead of decaying.
template <class P, class T>
concept PointerTo = std::same_as<std::remove_cvref_t<P>, T*>;

// For the operations after which OpenGL keeps the address (the array-pointer
// operations): `R` as deduced for a forwarding reference `R&&`. Accepted are an
// lvalue array (the caller's own storage) and a borrowed range such as
// std::span or a view over the caller's storage.
template <class R>
concept BorrowedElementArray = ElementArray<R> && std::ranges::borrowed_range<R>;

// An owning array passed as a temporary (`std::vector<float>{...}`): its storage
// ends with the full expression, so an address kept from it would dangle at the
// next draw. The array-pointer operations delete their forms for it.
template <class R>
concept TemporaryOwningArray = ElementArray<R> && !std::ranges::borrowed_range<R>;

} // namespace kivo
KIVO_DETAIL_EXPORT_END
