/*
 * Turns BitmapLimits into two checks: whether an image's dimensions, stride and total bytes are
 * acceptable, and how large its file may be. Problems come back as text, so each caller can add
 * its own context and choose the exception.
 */
#include "drawing/BitmapSize.hpp"

#include <algorithm>
#include <limits>

#include "drawing/PixelConversion.hpp"

namespace kivo::detail {

std::string SizeLimitProblem(std::uint64_t width, std::uint64_t height, PixelFormat format,
                             const BitmapLimits& limits) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A negative limit counts as 0; cast directly, it would become a huge one.
    if (width > static_cast<std::uint64_t>(std::max(limits.MaxWidth, 0)) ||
        height > static_cast<std::uint64_t>(std::max(limits.MaxHeight, 0))) {
        return size + " pixels exceed the limit of " + std::to_string(limits.MaxWidth) + "x" +
               std::to_string(limits.MaxHeight);
    }
    // Both are below 2^31 here, so neither product overflows.
    const std::uint64_t stride =
        static_cast<std::uint64_t>(StrideFor(static_cast<std::int64_t>(width), format));
    // Bitmap keeps its stride in an int32, so longer rows are refused whatever MaxBytes allows.
    if (stride > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return size + " pixels give rows longer than 2^31 bytes";
    }
    if (stride * height > limits.MaxBytes) {
        return size + " pixels need " + std::to_string(stride * height) +
               " bytes, above the limit of " + std::to_string(limits.MaxBytes);
    }
    return {};
}

std::uint64_t FileSizeLimit(const BitmapLimits& limits) noexcept {
    if (limits.MaxFileBytes != 0) {
        return limits.MaxFileBytes;
    }
    const auto width = static_cast<std::uint64_t>(std::max(limits.MaxWidth, 0));
    const auto height = static_cast<std::uint64_t>(std::max(limits.MaxHeight, 0));
    // Every bitmap pixel takes at least 3 bytes.
    const std::uint64_t pixels = std::min(width * height, limits.MaxBytes / 3);
    // Limits this large allow any file.
    if (pixels > (std::uint64_t{1} << 58)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    // Eight bytes per pixel plus one filter byte per row. For 100x100 that is 80100, then 5 * 2 +
    // 6 more gives 80116 before the 16 MiB. The 2^58 cap above keeps these sums within 64 bits.
    const std::uint64_t scanlines = pixels * 8 + height;
    // A stored block adds 5 bytes per 65535; the zlib header and checksum 6.
    const std::uint64_t stored = scanlines + 5 * (scanlines / 65535 + 1) + 6;
    return stored + (std::uint64_t{16} << 20);
}

} // namespace kivo::detail
