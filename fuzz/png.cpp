// PNG bytes of any kind into a Bitmap. A decode either throws
// std::runtime_error or gives a bitmap within the limits whose every pixel can
// be read and converted through each lock format; anything else (another
// exception, a sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "kivo/Drawing.hpp"

namespace {

// Small limits keep one input's memory and time low; the checks are the same.
constexpr kivo::BitmapLimits limits{2048, 2048, 4u << 20};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void Exercise(kivo::Bitmap& bm) {
    Check(bm.Width() > 0 && bm.Width() <= limits.MaxWidth);
    Check(bm.Height() > 0 && bm.Height() <= limits.MaxHeight);
    Check(static_cast<std::uint64_t>(bm.Stride()) * static_cast<std::uint64_t>(bm.Height()) <=
          limits.MaxBytes);
    Check(bm.PixelFormat() == kivo::PixelFormat::Format24bppRgb ||
          bm.PixelFormat() == kivo::PixelFormat::Format32bppArgb);
    for (kivo::PixelFormat format :
         {kivo::PixelFormat::Format32bppArgb, kivo::PixelFormat::Format32bppPArgb,
          kivo::PixelFormat::Format32bppRgb, kivo::PixelFormat::Format24bppRgb}) {
        const kivo::BitmapData d =
            bm.LockBits({0, 0, bm.Width(), bm.Height()}, kivo::ImageLockMode::ReadWrite, format);
        const auto* p = static_cast<const std::uint8_t*>(d.Scan0);
        // Read the first and last byte of every row (ASan checks the bounds).
        for (std::int32_t y = 0; y < d.Height; ++y) {
            const volatile std::uint8_t* row = p + std::ptrdiff_t{y} * d.Stride;
            static_cast<void>(row[0]);
            static_cast<void>(row[d.Width * kivo::BytesPerPixel(format) - 1]);
        }
        bm.UnlockBits(d);
    }
    Check(!bm.IsLocked());
}

// libpng allocates a chunk's declared length before reading it, so a few
// bytes can ask for up to 2 GiB. Outside a sanitizer that memory is never
// touched and the decode fails cleanly, but ASan's shadow of it breaks the
// fuzzer's memory limit; such inputs are skipped (they are truncated anyway).
bool DeclaresMoreThanItHolds(const std::uint8_t* data, std::size_t size) {
    for (std::size_t pos = 8; pos + 8 <= size;) {
        const std::uint64_t length = (std::uint64_t{data[pos]} << 24) | (data[pos + 1] << 16) |
                                     (data[pos + 2] << 8) | data[pos + 3];
        if (length > size - pos - 8) {
            return length > (1u << 20);
        }
        pos += 12 + length;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DeclaresMoreThanItHolds(data, size)) {
        return 0;
    }
    try {
        kivo::Bitmap bm = kivo::Bitmap::FromMemory(std::span(data, size), limits);
        Exercise(bm);
    } catch (const std::runtime_error&) {
        // A refused input: the expected outcome for most mutations.
    }
    return 0;
}
