// The AVX-512F matrix inversion (this file alone is built for AVX-512F).
#include "kivo/Numerics.hpp"
#include "matrix/WideKernels.hpp"

namespace kivo::detail {

bool InvertAvx512(const float* matrix, float* result) {
    return InvertWide16(matrix, result);
}

} // namespace kivo::detail
