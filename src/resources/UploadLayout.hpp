// The layout the texture uploads hand OpenGL: 4-byte pixels blue, green, red,
// alpha, rows width x 4 bytes long with no gap, top row first.
#pragma once

#include <cstdint>
#include <memory>

#include "kivo/Drawing.hpp"

namespace kivo::detail {

// The pixels of a lock in the upload layout: the locked memory itself when it
// already is (32-bit pixels, rows width x 4 bytes apart), otherwise a copy made
// once (24-bit pixels gain alpha 255, wider rows are packed). Reads only the
// locked pixels: width x bytes-per-pixel bytes of each of the height rows.
class UploadPixels {
public:
    explicit UploadPixels(const BitmapData& locked);

    const void* data() const noexcept { return data_; }
    bool copied() const noexcept { return copy_ != nullptr; }

private:
    std::unique_ptr<std::uint8_t[]> copy_;
    const void* data_ = nullptr;
};

} // namespace kivo::detail
