// Helpers for the matrix suites: arrays with sentinels, element checks and
// the inverse in long double that results are measured against.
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

// The inverse to long double precision, by cofactors: the 2x2 minors of float
// entries are exact there, and a zero entry contributes an exact zero.
inline std::array<long double, 16> ExactInverse(const Matrix& m) {
    const auto at = [&](int r, int c) { return static_cast<long double>(m[4 * r + c]); };
    const auto cofactor = [&](int row, int col) {
        int r[3], c[3];
        for (int i = 0, k = 0; i < 4; ++i)
            if (i != row)
                r[k++] = i;
        for (int j = 0, k = 0; j < 4; ++j)
            if (j != col)
                c[k++] = j;
        const long double minor =
            at(r[0], c[0]) * (at(r[1], c[1]) * at(r[2], c[2]) - at(r[1], c[2]) * at(r[2], c[1])) -
            at(r[0], c[1]) * (at(r[1], c[0]) * at(r[2], c[2]) - at(r[1], c[2]) * at(r[2], c[0])) +
            at(r[0], c[2]) * (at(r[1], c[0]) * at(r[2], c[1]) - at(r[1], c[1]) * at(r[2], c[0]));
        return ((row + col) % 2 ? -1 : 1) * minor;
    };
    long double det = 0;
    for (int j = 0; j < 4; ++j)
        det += at(0, j) * cofactor(0, j);
    std::array<long double, 16> out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = cofactor(j, i) / det;
    return out;
}

inline std::span<float> Null() {
    return {};
}

} // namespace kivo::testing
