#include "resources/UploadLayout.hpp"

#include "drawing/PixelConversion.hpp"

namespace kivo::detail {

UploadPixels::UploadPixels(const BitmapData& locked) : data_(locked.Scan0) {
    const std::int32_t bytesPerPixel = BytesPerPixel(locked.PixelFormat);
    const std::int64_t rowBytes = std::int64_t{locked.Width} * 4;
    if (bytesPerPixel == 4 && locked.Stride == rowBytes) {
        return;
    }
    // 32-bit pixels are copied as they are; 24-bit ones gain an opaque alpha.
    const PixelFormat to = bytesPerPixel == 4 ? locked.PixelFormat : PixelFormat::Format32bppArgb;
    copy_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(rowBytes) *
                                                           static_cast<std::size_t>(locked.Height));
    ConvertPixels(static_cast<const std::uint8_t*>(locked.Scan0), locked.Stride, locked.PixelFormat,
                  copy_.get(), rowBytes, to, locked.Width, locked.Height);
    data_ = copy_.get();
}

} // namespace kivo::detail
