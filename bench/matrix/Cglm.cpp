// cglm on the shared inputs (its inline functions, with its SIMD paths where
// the build targets them): the right-handed, zero-to-one depth functions.
#include <benchmark/benchmark.h>

#define CGLM_FORCE_DEPTH_ZERO_TO_ONE
#include <cglm/cglm.h>
#include <cstring>
#include <vector>

#include "Inputs.hpp"

namespace {

// cglm's mat4 is a plain array type, which a vector cannot hold as its element and a function
// cannot return; the struct makes it copyable.
struct Mat {
    mat4 m;
};

// Copies the 16 floats unchanged. mat4 is indexed by column first, so floats 0 to 3 of a case
// become column 0 and floats 12 to 14 the translation column.
std::vector<Mat> Convert(const std::vector<bench::Array>& arrays) {
    std::vector<Mat> v(arrays.size());
    for (std::size_t i = 0; i < arrays.size(); ++i)
        std::memcpy(v[i].m, arrays[i].data(), sizeof v[i].m);
    return v;
}

std::vector<Mat> Matrices() {
    return Convert(bench::Matrices());
}

template <class State>
void Multiply(State& state) {
    std::vector<Mat> m = Matrices();
    Mat r;
    std::size_t i = 0;
    for (auto _ : state) {
        // The second operand is the next case, and At wraps it: iteration 255 multiplies case 255
        // by case 0. i is used twice, so it advances separately below.
        glm_mat4_mul(m[bench::At(i)].m, m[bench::At(i + 1)].m, r.m);
        benchmark::DoNotOptimize(r);
        ++i;
    }
}

template <class State>
void MultiplyChain(State& state) {
    std::vector<Mat> r = Convert(bench::Rotations());
    Mat acc = r[0];
    std::size_t i = 0;
    for (auto _ : state) {
        // acc is both operand and result, so each product has to wait for the one before it.
        // Rotations as the other factor keep acc from growing.
        glm_mat4_mul(acc.m, r[bench::At(i++)].m, acc.m);
        benchmark::DoNotOptimize(acc);
    }
}

template <class State>
void Inverse(State& state) {
    std::vector<Mat> m = Matrices();
    Mat r;
    std::size_t i = 0;
    for (auto _ : state) {
        glm_mat4_inv(m[bench::At(i++)].m, r.m);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void LookAt(State& state) {
    const auto& v = bench::Views();
    Mat r;
    std::size_t i = 0;
    for (auto _ : state) {
        // A copy rather than a reference: the views are const, and cglm takes its vectors as
        // non-const float arrays.
        bench::View w = v[bench::At(i++)];
        glm_lookat_rh(w.eye, w.center, w.up, r.m);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void Perspective(State& state) {
    const auto& f = bench::Frustums();
    Mat r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Frustum& c = f[bench::At(i++)];
        // The field of view is stored in degrees and cglm wants radians, so the conversion is part
        // of the timed work.
        glm_perspective(glm_rad(c.fovy), c.aspect, c.zNear, c.zFar, r.m);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void Ortho(State& state) {
    const auto& b = bench::Boxes();
    Mat r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Box& c = b[bench::At(i++)];
        glm_ortho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar, r.m);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void RotateX(State& state) {
    std::vector<Mat> work = Matrices();
    const auto& angle = bench::Angles();
    std::size_t i = 0;
    for (auto _ : state) {
        Mat& m = work[bench::At(i)];
        // Source and destination are the same matrix, so the turn accumulates. Matrix and angle
        // share one index, which only advances here, after m was bound with it.
        glm_rotate_x(m.m, angle[bench::At(i++)], m.m);
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Scale(State& state) {
    std::vector<Mat> work = Matrices();
    const auto& f = bench::Factors();
    std::size_t i = 0;
    for (auto _ : state) {
        Mat& m = work[bench::At(i)];
        // The factors repeat after 512 iterations and the matrices after 256, so matrix 5 meets
        // factor 5 at iteration 5 and its reciprocal, entry 261, at iteration 261.
        const bench::Offset& s = f[bench::FactorAt(i++)];
        vec3 v = {s.x, s.y, s.z};
        glm_scale(m.m, v);
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Translate(State& state) {
    std::vector<Mat> work = Matrices();
    const auto& d = bench::Offsets();
    std::size_t i = 0;
    for (auto _ : state) {
        Mat& m = work[bench::At(i)];
        const bench::Offset& o = d[bench::At(i++)];
        vec3 v = {o.x, o.y, o.z};
        glm_translated(m.m, v); // the move after m, as KIVO::Translate
        benchmark::DoNotOptimize(m);
    }
}

} // namespace

// The library name must be a string literal, since the macro joins it to the operation's name,
// here giving "Multiply/cglm". The constant each line defines is local to its file, so other
// libraries can register the same operation.
KIVO_MATRIX_BENCH(Multiply, "cglm", Multiply);
KIVO_MATRIX_BENCH(MultiplyChain, "cglm", MultiplyChain);
KIVO_MATRIX_BENCH(Inverse, "cglm", Inverse);
KIVO_MATRIX_BENCH(LookAt, "cglm", LookAt);
KIVO_MATRIX_BENCH(Perspective, "cglm", Perspective);
KIVO_MATRIX_BENCH(Ortho, "cglm", Ortho);
KIVO_MATRIX_BENCH(RotateX, "cglm", RotateX);
KIVO_MATRIX_BENCH(Scale, "cglm", Scale);
KIVO_MATRIX_BENCH(Translate, "cglm", Translate);
