// The cost of GL's wrappers against a direct call through the same function
// pointer, on a real headless context: extension entries (Uniform1i with
// location -1, which OpenGL ignores; UseProgram of the bound program) and a
// core function (IsEnabled). A counting allocator shows that no call allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "gl/CommandIndex.hpp"
#include "gl/CommandTable.hpp"
#include "gl/LinkedFunctions.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "kivo/Window.hpp"

namespace {
std::atomic<long> gAllocations{0};
} // namespace

// Every allocation of the program goes through this counting operator new
// (g++ mistakes the malloc/free pair below for a mismatch).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using kivo::GL;

namespace {

// Many short repetitions, reported by their minimum as well: on a shared
// machine the fastest run is the one least disturbed by other work.
double Minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
#define KIVO_BENCH(name)                                                                           \
    BENCHMARK(name)                                                                                \
        ->Repetitions(20)                                                                          \
        ->MinTime(0.05)                                                                            \
        ->ReportAggregatesOnly(true)                                                               \
        ->ComputeStatistics("min", Minimum)

std::uint32_t gProgram = 0;

// Reports the allocations made while the timed loop ran, per call.
class AllocationCount {
public:
    explicit AllocationCount(benchmark::State& state) : state_(state), start_(gAllocations) {}
    ~AllocationCount() {
        state_.counters["allocs/call"] = benchmark::Counter(
            static_cast<double>(gAllocations - start_), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long start_;
};

void Uniform1i_Direct(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        GL::glUniform1i(-1, 1);
    }
}
KIVO_BENCH(Uniform1i_Direct);

void Uniform1i_Wrapper(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        GL::Uniform1i(-1, 1);
    }
}
KIVO_BENCH(Uniform1i_Wrapper);

void UseProgram_Direct(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        GL::glUseProgram(gProgram);
    }
}
KIVO_BENCH(UseProgram_Direct);

void UseProgram_Wrapper(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        GL::UseProgram(gProgram);
    }
}
KIVO_BENCH(UseProgram_Wrapper);

void IsEnabled_Direct(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kivo::detail::gl11::glIsEnabled(GL::DEPTH_TEST));
    }
}
KIVO_BENCH(IsEnabled_Direct);

void IsEnabled_Wrapper(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GL::IsEnabled(GL::DEPTH_TEST));
    }
}
KIVO_BENCH(IsEnabled_Wrapper);

// Array forms: the element address and the length check come on top.
void Uniform4fv_Direct(benchmark::State& state) {
    AllocationCount count(state);
    const std::array<float, 4> v{1, 2, 3, 4};
    for (auto _ : state) {
        GL::glUniform4fv(-1, 1, v.data());
    }
}
KIVO_BENCH(Uniform4fv_Direct);

void Uniform4fv_Wrapper(benchmark::State& state) {
    AllocationCount count(state);
    const std::array<float, 4> v{1, 2, 3, 4};
    for (auto _ : state) {
        GL::Uniform4fv(-1, 1, v);
    }
}
KIVO_BENCH(Uniform4fv_Wrapper);

// Generated C forms, defined in the library: one through the complete table,
// one linked by name (OpenGL 1.1), each against a direct call of the same
// function.
void Uniform1f_Direct(benchmark::State& state) {
    AllocationCount count(state);
    const auto direct = reinterpret_cast<kivo::registry::glUniform1f>(
        kivo::detail::LoadedCommand(kivo::detail::command::glUniform1f));
    for (auto _ : state) {
        direct(-1, 1.0f);
    }
}
KIVO_BENCH(Uniform1f_Direct);

void Uniform1f_Wrapper(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        GL::Uniform1f(-1, 1.0f);
    }
}
KIVO_BENCH(Uniform1f_Wrapper);

void GetError_Direct(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kivo::detail::gl11::glGetError());
    }
}
KIVO_BENCH(GetError_Direct);

void GetError_Wrapper(benchmark::State& state) {
    AllocationCount count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GL::GetError());
    }
}
KIVO_BENCH(GetError_Wrapper);

// Filling the 36 fields and the complete table for the current context.
void GetProcAddress_Fill(benchmark::State& state) {
    for (auto _ : state) {
        GL::GetProcAddress();
    }
}
BENCHMARK(GetProcAddress_Fill)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

std::uint32_t MakeProgram() {
    return kivo::KIVO::CreateLinkProgram(
        "#version 330\nvoid main() { gl_Position = vec4(0.0); }",
        "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }");
}

} // namespace

int main(int argc, char** argv) {
    kivo::OffscreenWindow window(16, 16);
    if (GL::Init(window.Handle())[1] == 0 || GL::glUniform1i == nullptr) {
        std::fprintf(stderr, "bench_gl_calls: no OpenGL context\n");
        return 1;
    }
    gProgram = MakeProgram();
    GL::UseProgram(gProgram); // so that location -1 is ignored without an error
    // Wrapper and direct runs interleaved, so that a disturbance hits both alike;
    // flags given on the command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
