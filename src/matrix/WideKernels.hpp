// The wide matrix products behind ProductChosen, each in a file built for its
// instruction set; call them only where the processor has it.
#pragma once

namespace kivo::detail {

void ProductAvx512(const float* a, const float* b, float* out); // AVX-512F
void ProductAvx(const float* a, const float* b, float* out);    // AVX

} // namespace kivo::detail
