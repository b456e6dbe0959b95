// The inputs of the matrix benchmarks: 256 varied cases per operation, cycled
// through, so that no branch predictor learns one path. The same cases for
// every library (made once, deterministically).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

using Array = std::array<float, 16>;

inline constexpr std::size_t kCases = 256;

// Matrices with entries in -2..2 (rows 0..2) and a translation row: well
// conditioned, none singular.
const std::vector<Array>& Matrices();
// Rotations (no translation): a chain of products of them stays bounded.
const std::vector<Array>& Rotations();
// Angles in -pi..pi.
const std::vector<float>& Angles();

struct View {
    float eye[3], center[3], up[3];
};
const std::vector<View>& Views();

struct Frustum {
    float fovy, aspect, zNear, zFar; // fovy in degrees
};
const std::vector<Frustum>& Frustums();

struct Box {
    float left, right, bottom, top, zNear, zFar;
};
const std::vector<Box>& Boxes();

struct Offset {
    float x, y, z;
};
const std::vector<Offset>& Offsets();

// Scale factors in 0.5..2 for the 256 cases, then their reciprocals: working
// matrix At(i) is scaled by Factors()[FactorAt(i)], by turns a factor and its
// reciprocal, so its entries stay bounded however long the benchmark runs.
const std::vector<Offset>& Factors();

// The case of iteration i.
inline std::size_t At(std::size_t i) {
    return i % kCases;
}
inline std::size_t FactorAt(std::size_t i) {
    return i % (2 * kCases);
}

} // namespace bench

// Registers the benchmark `function` as "Operation/Library" (the name the
// tables read).
#define KIVO_MATRIX_BENCH(operation, library, function)                                            \
    BENCHMARK(function)->Name(#operation "/" library)
