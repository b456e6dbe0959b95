// Huge-page advice through madvise (Linux transparent huge pages).
#include <sys/mman.h>

#include <cstdint>

#include "resources/NormalArray.hpp"

namespace kivo::detail {

void AdviseHugePages(void* begin, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHuge - 1);
    if (last > first) {
        // The result is only advice: EINVAL where the kernel has no
        // transparent huge pages changes nothing but the speed.
        (void)madvise(static_cast<char*>(begin) + (first - start), last - first, MADV_HUGEPAGE);
    }
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace kivo::detail
