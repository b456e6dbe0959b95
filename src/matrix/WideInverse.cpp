// The matrix inversion chosen at run time for callers built for plain x86-64
// (ELF targets): the 16-lane kernel where the processor has AVX-512F, else
// the SSE one, picked on the first inversion. Both give the same bits.
#include <atomic>

#include "common/CpuDispatch.hpp"
#include "kivo/Numerics.hpp"
#include "matrix/WideKernels.hpp"

#if defined(KIVO_RUN_TIME_INVERSE)

namespace kivo::detail {
namespace {

bool InvertBaseline(const float* matrix, float* result) {
    return InvertSse(matrix, result);
}

using Kernel = bool (*)(const float*, float*);

bool InvertFirst(const float* matrix, float* result);

// As the product's pointer (WideProduct.cpp): constant-initialised to the
// first call, which stores the choice.
constinit std::atomic<Kernel> inversion{&InvertFirst};

bool InvertFirst(const float* matrix, float* result) {
    const Kernel chosen = PickKernel<Kernel>(
        {{CpuFeature::Avx512f, &InvertAvx512}, {CpuFeature::Baseline, &InvertBaseline}});
    inversion.store(chosen, std::memory_order_relaxed);
    return chosen(matrix, result);
}

} // namespace

bool InvertChosen(const float* matrix, float* result) {
    return inversion.load(std::memory_order_relaxed)(matrix, result);
}

} // namespace kivo::detail

#endif
