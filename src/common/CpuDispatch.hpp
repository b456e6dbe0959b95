// How the library picks CPU-specific code: every wide kernel is chosen through
// PickKernel, from a list of kernels each naming the instruction set it needs.
//
// A kernel for an instruction set beyond the build's baseline is compiled for
// it either with a target attribute on the function (kernels written with
// intrinsics in an ordinary file) or in a file of its own built with the
// set's flag (kernels that instantiate the inline vector code of the public
// headers, which a target attribute cannot reach); either way it runs only
// where CpuHas says the processor has the set. Every kernel of one list gives
// the same bits.
#pragma once

#include <initializer_list>

namespace kivo::detail {

// The instruction sets the library has kernels for (x86; none elsewhere).
// Avx512vl: AVX-512F with the VL extension (masks on 128- and 256-bit
// vectors).
enum class CpuFeature { Baseline, Ssse3, Sse41, Avx, Avx2, Avx512f, Avx512vl };

// Whether this processor runs `feature` (Baseline: always). Asks the processor
// on every call (a few instructions, no system call): keep the choice, as
// PickKernel's callers do.
bool CpuHas(CpuFeature feature) noexcept;

// One kernel of a choice: `kernel` runs where the processor has `needs`.
template <class Fn>
struct CpuKernel {
    CpuFeature needs;
    Fn kernel;
};

// The first of `kernels` (list the widest first) that this processor runs;
// the last should need Baseline, and is taken when none of them runs. Callers
// keep the result in a function-local static, so the choice is made once.
template <class Fn>
Fn PickKernel(std::initializer_list<CpuKernel<Fn>> kernels) noexcept {
    Fn chosen = nullptr;
    for (const CpuKernel<Fn>& k : kernels) {
        chosen = k.kernel;
        if (CpuHas(k.needs)) {
            break;
        }
    }
    return chosen;
}

} // namespace kivo::detail
