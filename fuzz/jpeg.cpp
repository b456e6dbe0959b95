// JPEG bytes of any kind into a Bitmap. Inputs that do not start with a JPEG
// start-of-image marker get one, so that every mutation reaches the JPEG
// path. A decode either throws std::runtime_error or gives a 24-bit bitmap
// within the limits whose every row can be read; anything else (another
// exception, a sanitizer report, a crash inside the JPEG library) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "kivo/Drawing.hpp"

namespace {

// Small limits keep one input's memory and time low; the checks are the same.
constexpr kivo::BitmapLimits limits{2048, 2048, 4u << 20};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
        bytes = {0xFF, 0xD8};
    }
    bytes.insert(bytes.end(), data, data + size);
    try {
        kivo::Bitmap bm = kivo::Bitmap::FromMemory(bytes, limits);
        Check(bm.PixelFormat() == kivo::PixelFormat::Format24bppRgb);
        Check(bm.Width() > 0 && bm.Width() <= limits.MaxWidth);
        Check(bm.Height() > 0 && bm.Height() <= limits.MaxHeight);
        const kivo::BitmapData d =
            bm.LockBits({0, 0, bm.Width(), bm.Height()}, kivo::ImageLockMode::ReadOnly,
                        kivo::PixelFormat::Format24bppRgb);
        const auto* p = static_cast<const std::uint8_t*>(d.Scan0);
        for (std::int32_t y = 0; y < d.Height; ++y) {
            const volatile std::uint8_t* row = p + std::ptrdiff_t{y} * d.Stride;
            static_cast<void>(row[0]);
            static_cast<void>(row[d.Width * 3 - 1]);
        }
        bm.UnlockBits(d);
    } catch (const std::runtime_error&) {
        // A refused input: the expected outcome for most mutations.
    }
    return 0;
}
