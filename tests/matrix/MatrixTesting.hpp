// Helpers for the matrix suites: arrays with sentinels and element checks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "kivo/KIVO.hpp"

namespace kivo::testing {

using Matrix = std::array<float, 16>;

inline std::array<float, 16> Elements(const Matrix4x4& m) {
    std::array<float, 16> out;
    std::memcpy(out.data(), static_cast<const void*>(&m), sizeof out);
    return out;
}

// Same bits, element by element (tells -0 from 0), except that any NaN matches
// any NaN: which NaN comes out of an operation on two is not a result.
inline ::testing::AssertionResult SameBits(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 &&
            !(std::isnan(a[i]) && std::isnan(b[i])))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// Equal within `tolerance`, element by element.
inline ::testing::AssertionResult Near(std::span<const float> a, std::span<const float> b,
                                       float tolerance) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// An array of `size` elements, element i = 100 + i, so any write shows.
inline std::vector<float> Marked(std::size_t size) {
    std::vector<float> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = 100.0f + static_cast<float>(i);
    return v;
}

inline std::span<float> Null() {
    return {};
}

} // namespace kivo::testing
