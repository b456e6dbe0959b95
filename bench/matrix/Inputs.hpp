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

// A block of calls of an operation for the paired timing (Paired.cpp): a
// benchmark function written for `State` runs its loop `for (auto _ : state)`
// `count` times over one of these as over a benchmark::State, and the time
// from the loop's start to its end is kept, its set-up left out.
class Calls {
public:
    explicit Calls(std::size_t count) : count_(count) {}

    // What `auto _` holds: nothing, and a type the compiler does not warn of
    // as unused.
    struct [[gnu::unused]] Value {};

    class Iterator {
    public:
        Iterator(Calls* calls, std::size_t left) : calls_(calls), left_(left) {}
        Value operator*() const { return {}; }
        Iterator& operator++() {
            --left_;
            return *this;
        }
        bool operator!=(const Iterator&) {
            if (left_ != 0) [[likely]]
                return true;
            calls_->Stop();
            return false;
        }

    private:
        Calls* calls_;
        std::size_t left_;
    };

    Iterator begin();
    Iterator end() { return {this, 0}; }
    double Seconds() const { return seconds_; }

private:
    [[gnu::noinline]] void Stop();

    std::size_t count_;
    std::int64_t start_ = 0;
    double seconds_ = 0;
};

// The median of `values` (the upper one of an even count; not empty).
double Median(std::vector<double> values);

// Adds a library's block of `operation` to the paired timing of that
// operation ("Paired/<operation>"); returns 0.
int AddPaired(const char* operation, const char* library, void (*block)(Calls&));

} // namespace bench

// Registers the benchmark `function` (a template on its State) as
// "Operation/Library" (the name the --filter runs read), and its block of calls
// for the paired timing of the operation.
#define KIVO_MATRIX_BENCH(operation, library, function)                                            \
    BENCHMARK(function<benchmark::State>)->Name(#operation "/" library);                           \
    [[maybe_unused]] const int kPaired##operation =                                                \
        bench::AddPaired(#operation, library, &function<bench::Calls>)
