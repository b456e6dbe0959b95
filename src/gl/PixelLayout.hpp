// The bytes OpenGL reads for an image of pixels from client memory, laid out
// by the unpack state (alignment, row length, skipped rows and pixels).
#pragma once

#include <cstdint>
#include <optional>

namespace kivo::detail {

struct UnpackState {
    std::int32_t alignment = 4;  // UNPACK_ALIGNMENT: 1, 2, 4 or 8
    std::int32_t rowLength = 0;  // UNPACK_ROW_LENGTH: 0 means the image width
    std::int32_t skipRows = 0;   // UNPACK_SKIP_ROWS
    std::int32_t skipPixels = 0; // UNPACK_SKIP_PIXELS
};

struct ImageSize {
    bool known = false;    // format and type are ones OpenGL accepts for pixel data
    bool overflow = false; // the byte count does not fit in 64 bits
    std::uint64_t bytes = 0;
};

// The bytes from the pixel address to one past the last byte OpenGL reads for
// width x height pixels of `format`/`type` (0 for an empty image). Sizes are
// taken as non-negative. Unknown when OpenGL would refuse format or type
// without reading.
ImageSize UnpackedImageSize(std::int32_t width, std::int32_t height, std::uint32_t format,
                            std::uint32_t type, const UnpackState& unpack) noexcept;

// The current unpack state of the context (four glGetIntegerv calls).
UnpackState CurrentUnpackState() noexcept;

} // namespace kivo::detail
