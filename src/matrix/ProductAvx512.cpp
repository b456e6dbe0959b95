// The AVX-512F matrix product (this file alone is built for AVX-512F).
#include "kivo/Numerics.hpp"
#include "matrix/WideKernels.hpp"

namespace kivo::detail {

void ProductAvx512(const float* a, const float* b, float* out) {
    ProductWide<Float16>(a, b, out);
}

} // namespace kivo::detail
