// GLM on the shared inputs: the right-handed, zero-to-one depth functions on
// glm::mat4. Built twice: plainly ("GLM") and with GLM's SIMD paths
// (GLM_FORCE_INTRINSICS and GLM_FORCE_DEFAULT_ALIGNED_GENTYPES, "GLM-SIMD"),
// the second with GLM's namespace renamed so the two builds of its inline
// functions stay apart in one program.
#if defined(KIVO_BENCH_GLM_SIMD)
#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_DEFAULT_ALIGNED_GENTYPES
#define glm glm_simd
#define kLibrary "GLM-SIMD"
#else
#define kLibrary "GLM"
#endif

#include <benchmark/benchmark.h>

#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>
#include <vector>

#include "Inputs.hpp"

namespace {

std::vector<glm::mat4> Convert(const std::vector<bench::Array>& arrays) {
    std::vector<glm::mat4> v;
    for (const bench::Array& a : arrays) {
        glm::mat4 m;
        std::memcpy(static_cast<void*>(&m), a.data(), sizeof m);
        v.push_back(m);
    }
    return v;
}

std::vector<glm::mat4> Matrices() {
    return Convert(bench::Matrices());
}

// KIVO::Multiply(a, b) is a * b for column vectors.
template <class State>
void Multiply(State& state) {
    const std::vector<glm::mat4> m = Matrices();
    glm::mat4 r;
    std::size_t i = 0;
    for (auto _ : state) {
        r = m[bench::At(i)] * m[bench::At(i + 1)];
        benchmark::DoNotOptimize(r);
        ++i;
    }
}

template <class State>
void MultiplyChain(State& state) {
    const std::vector<glm::mat4> r = Convert(bench::Rotations());
    glm::mat4 acc = r[0];
    std::size_t i = 0;
    for (auto _ : state) {
        acc = acc * r[bench::At(i++)];
        benchmark::DoNotOptimize(acc);
    }
}

template <class State>
void Inverse(State& state) {
    const std::vector<glm::mat4> m = Matrices();
    glm::mat4 r;
    std::size_t i = 0;
    for (auto _ : state) {
        r = glm::inverse(m[bench::At(i++)]);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void LookAt(State& state) {
    const auto& v = bench::Views();
    glm::mat4 r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::View& w = v[bench::At(i++)];
        r = glm::lookAtRH(glm::vec3(w.eye[0], w.eye[1], w.eye[2]),
                          glm::vec3(w.center[0], w.center[1], w.center[2]),
                          glm::vec3(w.up[0], w.up[1], w.up[2]));
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void Perspective(State& state) {
    const auto& f = bench::Frustums();
    glm::mat4 r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Frustum& c = f[bench::At(i++)];
        r = glm::perspectiveRH_ZO(glm::radians(c.fovy), c.aspect, c.zNear, c.zFar);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void Ortho(State& state) {
    const auto& b = bench::Boxes();
    glm::mat4 r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Box& c = b[bench::At(i++)];
        r = glm::orthoRH_ZO(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar);
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void RotateX(State& state) {
    std::vector<glm::mat4> work = Matrices();
    const auto& angle = bench::Angles();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::mat4& m = work[bench::At(i)];
        // The rotation about X itself, applied before m (GLM's general-axis
        // rotate would compute a larger operation).
        m = m * glm::eulerAngleX(angle[bench::At(i++)]);
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Scale(State& state) {
    std::vector<glm::mat4> work = Matrices();
    const auto& f = bench::Factors();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::mat4& m = work[bench::At(i)];
        const bench::Offset& s = f[bench::FactorAt(i++)];
        // Columns 0..2 times the factors: KIVO::Scale on the same memory.
        m = glm::scale(m, glm::vec3(s.x, s.y, s.z));
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Translate(State& state) {
    std::vector<glm::mat4> work = Matrices();
    const auto& d = bench::Offsets();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::mat4& m = work[bench::At(i)];
        const bench::Offset& o = d[bench::At(i++)];
        // The move after m, as KIVO::Translate: the translation column gains
        // the offset (glm::translate would move before m, a full product).
        m[3] += glm::vec4(o.x, o.y, o.z, 0.0f);
        benchmark::DoNotOptimize(m);
    }
}

} // namespace

KIVO_MATRIX_BENCH(Multiply, kLibrary, Multiply);
KIVO_MATRIX_BENCH(MultiplyChain, kLibrary, MultiplyChain);
KIVO_MATRIX_BENCH(Inverse, kLibrary, Inverse);
KIVO_MATRIX_BENCH(LookAt, kLibrary, LookAt);
KIVO_MATRIX_BENCH(Perspective, kLibrary, Perspective);
KIVO_MATRIX_BENCH(Ortho, kLibrary, Ortho);
KIVO_MATRIX_BENCH(RotateX, kLibrary, RotateX);
KIVO_MATRIX_BENCH(Scale, kLibrary, Scale);
KIVO_MATRIX_BENCH(Translate, kLibrary, Translate);
