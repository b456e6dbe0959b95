// Lane moves shared by the SSE kernels of the matrix headers.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kivo::detail {

// Lane `Lane` of v in all four lanes. The integer shuffle names a separate
// destination, so no register copy precedes it as it does a float shuffle;
// it only moves bits.
template <int Lane>
[[gnu::always_inline]] inline __m128 Broadcast(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Lane * 0x55));
}

} // namespace kivo::detail
#endif
