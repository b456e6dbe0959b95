#include "common/CpuDispatch.hpp"

namespace kivo::detail {

bool CpuHas(CpuFeature feature) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    // The processor model is filled in by a constructor of the compiler's
    // runtime; initialising it here as well makes CpuHas safe before that.
    __builtin_cpu_init();
    switch (feature) {
    case CpuFeature::Baseline:
        return true;
    case CpuFeature::Ssse3:
        return __builtin_cpu_supports("ssse3") != 0;
    case CpuFeature::Sse41:
        return __builtin_cpu_supports("sse4.1") != 0;
    case CpuFeature::Avx:
        return __builtin_cpu_supports("avx") != 0;
    case CpuFeature::Avx2:
        return __builtin_cpu_supports("avx2") != 0;
    case CpuFeature::Avx512f:
        return __builtin_cpu_supports("avx512f") != 0;
    case CpuFeature::Avx512vl:
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    }
    return false;
#else
    return feature == CpuFeature::Baseline;
#endif
}

} // namespace kivo::detail
