// The matrix operations of KIVO on the shared inputs, and a hand-written
// product for the widest vector unit of the processor, in KIVO's own
// multiply/add order (the same bits), as the bound for Multiply.
#include <benchmark/benchmark.h>

// GCC 12 warns about its own _mm512_undefined_ps inside the AVX-512 intrinsics
// when they are used under a target attribute (fixed in later releases).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstdio>
#include <string>

#include "Inputs.hpp"
#include "kivo/KIVO.hpp"

using kivo::KIVO;

namespace {

template <class State>
void Multiply(State& state) {
    const auto& m = bench::Matrices();
    bench::Array dst{};
    std::size_t i = 0;
    for (auto _ : state) {
        // The shared arrays go in directly, with no conversion to a library type, and dst is
        // separate from both operands.
        KIVO::Multiply(m[bench::At(i)], m[bench::At(i + 1)], dst);
        benchmark::DoNotOptimize(dst);
        ++i;
    }
}

// Each product feeds the next: the latency of one, through the caller's array.
template <class State>
void MultiplyChain(State& state) {
    const auto& r = bench::Rotations();
    // A copy, because acc is overwritten by every product while the rotations are shared and
    // const.
    bench::Array acc = r[0];
    std::size_t i = 0;
    for (auto _ : state) {
        KIVO::Multiply(acc, r[bench::At(i++)], acc);
        benchmark::DoNotOptimize(acc);
    }
}

template <class State>
void Inverse(State& state) {
    const auto& m = bench::Matrices();
    bench::Array dst{};
    std::size_t i = 0;
    for (auto _ : state) {
        // Unlike in the chain, no result feeds a later call, so successive inversions can overlap
        // in the processor.
        KIVO::Inverse(m[bench::At(i)], dst);
        benchmark::DoNotOptimize(dst);
        ++i;
    }
}

template <class State>
void LookAt(State& state) {
    const auto& v = bench::Views();
    bench::Array dst{};
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::View& w = v[bench::At(i++)];
        // The view is passed as nine separate floats, so loading them from the View is part of the
        // timed call.
        KIVO::LookAt(w.eye[0], w.eye[1], w.eye[2], w.center[0], w.center[1], w.center[2], w.up[0],
                     w.up[1], w.up[2], dst);
        benchmark::DoNotOptimize(dst);
    }
}

template <class State>
void Perspective(State& state) {
    const auto& f = bench::Frustums();
    bench::Array dst{};
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Frustum& c = f[bench::At(i++)];
        // fovy goes in as stored, in degrees.
        KIVO::Perspective(c.fovy, c.aspect, c.zNear, c.zFar, dst);
        benchmark::DoNotOptimize(dst);
    }
}

template <class State>
void Ortho(State& state) {
    const auto& b = bench::Boxes();
    bench::Array dst{};
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Box& c = b[bench::At(i++)];
        KIVO::Ortho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar, dst);
        benchmark::DoNotOptimize(dst);
    }
}

// The transforms act in place on 256 working matrices in turn.
template <class State>
void RotateX(State& state) {
    // Each run works on its own copy: the transforms write in place, and the shared matrices must
    // stay unchanged for the other benchmarks.
    std::vector<bench::Array> work = bench::Matrices();
    const auto& angle = bench::Angles();
    std::size_t i = 0;
    for (auto _ : state) {
        bench::Array& m = work[bench::At(i)];
        // The index advances only in this call, after m was bound, so matrix k is turned by angle
        // k on every pass.
        KIVO::RotateX(angle[bench::At(i++)], m);
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Scale(State& state) {
    std::vector<bench::Array> work = bench::Matrices();
    const auto& f = bench::Factors();
    std::size_t i = 0;
    for (auto _ : state) {
        bench::Array& m = work[bench::At(i)];
        // Taken with the longer period of FactorAt, so that a matrix is scaled back on its next
        // visit, 256 iterations later.
        const bench::Offset& s = f[bench::FactorAt(i++)];
        KIVO::Scale(s.x, s.y, s.z, m);
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Translate(State& state) {
    std::vector<bench::Array> work = bench::Matrices();
    const auto& d = bench::Offsets();
    std::size_t i = 0;
    for (auto _ : state) {
        bench::Array& m = work[bench::At(i)];
        const bench::Offset& o = d[bench::At(i++)];
        KIVO::Translate(o.x, o.y, o.z, m);
        benchmark::DoNotOptimize(m);
    }
}

// out = b x a (KIVO::Multiply(a, b)): row i of the result is
// ((b_i0 a_0 + b_i1 a_1) + b_i2 a_2) + b_i3 a_3, the order of the library.
// Built without contraction, so that -march=native does not fuse them.
[[gnu::target("avx"), gnu::optimize("fp-contract=off")]] void HandAvx(const float* a,
                                                                      const float* b, float* out) {
    // Each row of a is loaded into both 128-bit halves of a register, ready to be combined with
    // two rows of b at once. All of a is read before anything is stored.
    const __m256 a0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(a)),
                 a1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(a + 4)),
                 a2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(a + 8)),
                 a3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(a + 12));
    // The first pass makes rows 0 and 1 of the result, the second rows 2 and 3.
    for (int half = 0; half < 2; ++half) {
        const __m256 rows = _mm256_loadu_ps(b + 8 * half);
        // The permute repeats one element within each half, with two control bits per slot: 0x00
        // picks element 0, 0x55 element 1, 0xAA element 2 and 0xFF element 3. So out[0] becomes
        // ((b[0] * a[0] + b[1] * a[4]) + b[2] * a[8]) + b[3] * a[12]. Regrouping the sums or
        // fusing them would change the rounding, and the comparison in kHand could then fail.
        __m256 sum = _mm256_mul_ps(_mm256_permute_ps(rows, 0x00), a0);
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(rows, 0x55), a1));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(rows, 0xAA), a2));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(rows, 0xFF), a3));
        // The unaligned forms are needed because an Array is only guaranteed the alignment of a
        // float.
        _mm256_storeu_ps(out + 8 * half, sum);
    }
}

// The same sums as HandAvx with all four rows in one register. The permute repeats an element of b
// within each 128-bit lane, while the shuffle copies one whole row of a into all four lanes: 0x55
// pairs element 1 of each row of b with row 1 of a.
[[gnu::target("avx512f"), gnu::optimize("fp-contract=off")]] void
HandAvx512(const float* a, const float* b, float* out) {
    const __m512 all = _mm512_loadu_ps(a), rows = _mm512_loadu_ps(b);
    __m512 sum = _mm512_mul_ps(_mm512_permute_ps(rows, 0x00), _mm512_shuffle_f32x4(all, all, 0x00));
    sum = _mm512_add_ps(
        sum, _mm512_mul_ps(_mm512_permute_ps(rows, 0x55), _mm512_shuffle_f32x4(all, all, 0x55)));
    sum = _mm512_add_ps(
        sum, _mm512_mul_ps(_mm512_permute_ps(rows, 0xAA), _mm512_shuffle_f32x4(all, all, 0xAA)));
    sum = _mm512_add_ps(
        sum, _mm512_mul_ps(_mm512_permute_ps(rows, 0xFF), _mm512_shuffle_f32x4(all, all, 0xFF)));
    _mm512_storeu_ps(out, sum);
}

// Has the same loop as Multiply, so the two timings compare like with like. Kernel is a template
// argument, which makes the call direct instead of through a pointer read at run time. It may run
// only on a processor with the kernel's instructions, which kHand sees to.
template <void (*Kernel)(const float*, const float*, float*), class State>
void Hand(State& state) {
    const auto& m = bench::Matrices();
    bench::Array dst{};
    std::size_t i = 0;
    for (auto _ : state) {
        Kernel(m[bench::At(i)].data(), m[bench::At(i + 1)].data(), dst.data());
        benchmark::DoNotOptimize(dst);
        ++i;
    }
}

// The widest hand-written kernel this processor runs, checked against the
// library's bits before it is timed.
const int kHand = [] {
    // Fills in the processor data that __builtin_cpu_supports reads. This lambda runs during
    // static initialisation, when that may not have happened yet.
    __builtin_cpu_init();
    const bool avx512 = __builtin_cpu_supports("avx512f"), avx = __builtin_cpu_supports("avx");
    // Without AVX neither kernel can run, so nothing is registered and the other benchmarks are
    // unaffected.
    if (!avx512 && !avx)
        return 0;
    const auto kernel = avx512 ? &HandAvx512 : &HandAvx;
    const auto& m = bench::Matrices();
    bench::Array hand, library;
    kernel(m[0].data(), m[1].data(), hand.data());
    KIVO::Multiply(m[0], m[1], library);
    // One differing entry among the 16 is enough to keep the kernel out of both timings; the
    // program reports it and carries on.
    if (hand != library) {
        std::fprintf(stderr, "bench_matrix: the hand-written product differs from KIVO's bits\n");
        return 0;
    }
    const char* name = avx512 ? "hand AVX-512" : "hand AVX";
    // Registered by a call instead of the macro, because whether to register and under which name
    // are known only at run time. Both instances are compiled, but only the chosen one's address
    // is handed over.
    benchmark::RegisterBenchmark((std::string("Multiply/") + name).c_str(),
                                 avx512 ? &Hand<&HandAvx512, benchmark::State>
                                        : &Hand<&HandAvx, benchmark::State>);
    // The same kernel joins the paired timing of Multiply, this time looping over bench::Calls.
    // name points to a string literal, so it outlives this lambda.
    bench::AddPaired("Multiply", name,
                     avx512 ? &Hand<&HandAvx512, bench::Calls> : &Hand<&HandAvx, bench::Calls>);
    // The value only gives the constant something to hold; the lambda is run for its
    // registrations.
    return 1;
}();

} // namespace

// Initialisation within a file follows the order of definition, so the hand-written product, if it
// passed its check, is registered ahead of these.
KIVO_MATRIX_BENCH(Multiply, "KIVO", Multiply);
KIVO_MATRIX_BENCH(MultiplyChain, "KIVO", MultiplyChain);
KIVO_MATRIX_BENCH(Inverse, "KIVO", Inverse);
KIVO_MATRIX_BENCH(LookAt, "KIVO", LookAt);
KIVO_MATRIX_BENCH(Perspective, "KIVO", Perspective);
KIVO_MATRIX_BENCH(Ortho, "KIVO", Ortho);
KIVO_MATRIX_BENCH(RotateX, "KIVO", RotateX);
KIVO_MATRIX_BENCH(Scale, "KIVO", Scale);
KIVO_MATRIX_BENCH(Translate, "KIVO", Translate);
