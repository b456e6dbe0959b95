// The matrix product chosen at run time for callers built for plain x86-64
// (ELF targets): the widest kernel this processor runs, picked on the first
// product. The wide kernels are built in files of their own with -mavx512f
// and -mavx (ProductAvx512.cpp, ProductAvx.cpp); all three give the same bits.
#include <atomic>

#include "common/CpuDispatch.hpp"
#include "kivo/Numerics.hpp"
#include "matrix/WideKernels.hpp"

#if defined(KIVO_RUN_TIME_PRODUCT)

namespace kivo::detail {
namespace {

void ProductBaseline(const float* a, const float* b, float* out) {
    ProductSse(a, b, out);
}

using Kernel = void (*)(const float*, const float*, float*);

void ProductFirst(const float* a, const float* b, float* out);

// The kernel every product calls: first ProductFirst, which puts the chosen
// kernel here, so each later product is one load and an indirect jump (the
// pointer is constant-initialised, so a product made by another library's
// static initialiser finds it too).
constinit std::atomic<Kernel> product{&ProductFirst};

void ProductFirst(const float* a, const float* b, float* out) {
    const Kernel chosen = PickKernel<Kernel>({{CpuFeature::Avx512f, &ProductAvx512},
                                              {CpuFeature::Avx, &ProductAvx},
                                              {CpuFeature::Baseline, &ProductBaseline}});
    product.store(chosen, std::memory_order_relaxed);
    chosen(a, b, out);
}

} // namespace

void ProductChosen(const float* a, const float* b, float* out) {
    product.load(std::memory_order_relaxed)(a, b, out);
}

} // namespace kivo::detail

#endif
