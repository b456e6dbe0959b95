// The matrix product chosen once, when the library loads, for callers built
// for plain x86-64: an ELF indirect function whose resolver asks the
// processor what it has. The wide kernels are built in files of their own
// with -mavx512f and -mavx (ProductAvx512.cpp, ProductAvx.cpp); all three
// give the same bits.
#include "kivo/Numerics.hpp"
#include "matrix/WideKernels.hpp"

#if defined(KIVO_RUN_TIME_PRODUCT)

namespace kivo::detail {
namespace {

void ProductBaseline(const float* a, const float* b, float* out) {
    ProductSse(a, b, out);
}

using Kernel = void (*)(const float*, const float*, float*);

extern "C" Kernel kivo_resolve_product() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return &ProductAvx512;
    }
    if (__builtin_cpu_supports("avx")) {
        return &ProductAvx;
    }
    return &ProductBaseline;
}

} // namespace

void ProductChosen(const float* a, const float* b, float* out)
    __attribute__((ifunc("kivo_resolve_product")));

} // namespace kivo::detail

#endif
