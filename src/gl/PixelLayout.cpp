#include "gl/PixelLayout.hpp"

#include <algorithm>

#include "kivo/GL.hpp"

namespace kivo::detail {

namespace {

// Components per pixel of a pixel format; 0 for a value that is none.
std::uint64_t Components(std::uint32_t format) noexcept {
    switch (format) {
    case 0x1900: // COLOR_INDEX
    case 0x1901: // STENCIL_INDEX
    case 0x1902: // DEPTH_COMPONENT
    case 0x1903: // RED
    case 0x1904: // GREEN
    case 0x1905: // BLUE
    case 0x1906: // ALPHA
    case 0x1909: // LUMINANCE
    case 0x8D94: // RED_INTEGER
    case 0x8D95: // GREEN_INTEGER
    case 0x8D96: // BLUE_INTEGER
    case 0x8D97: // ALPHA_INTEGER
        return 1;
    case 0x190A: // LUMINANCE_ALPHA
    case 0x8227: // RG
    case 0x8228: // RG_INTEGER
    case 0x84F9: // DEPTH_STENCIL
        return 2;
    case 0x1907: // RGB
    case 0x80E0: // BGR
    case 0x8D98: // RGB_INTEGER
    case 0x8D9A: // BGR_INTEGER
        return 3;
    case 0x1908: // RGBA
    case 0x80E1: // BGRA
    case 0x8D99: // RGBA_INTEGER
    case 0x8D9B: // BGRA_INTEGER
    case 0x8000: // ABGR_EXT
        return 4;
    default:
        return 0;
    }
}

constexpr std::uint32_t kBitmap = 0x1A00;

// Bytes per pixel of `type` with `components` components; 0 for a value that is
// no pixel type. Packed types hold a whole pixel in one value.
std::uint64_t PixelBytes(std::uint32_t type, std::uint64_t components) noexcept {
    switch (type) {
    case 0x1400: // BYTE
    case 0x1401: // UNSIGNED_BYTE
        return components;
    case 0x1402: // SHORT
    case 0x1403: // UNSIGNED_SHORT
    case 0x140B: // HALF_FLOAT
        return 2 * components;
    case 0x1404: // INT
    case 0x1405: // UNSIGNED_INT
    case 0x1406: // FLOAT
        return 4 * components;
    case 0x8032: // UNSIGNED_BYTE_3_3_2
    case 0x8362: // UNSIGNED_BYTE_2_3_3_REV
        return 1;
    case 0x8363: // UNSIGNED_SHORT_5_6_5
    case 0x8364: // UNSIGNED_SHORT_5_6_5_REV
    case 0x8033: // UNSIGNED_SHORT_4_4_4_4
    case 0x8365: // UNSIGNED_SHORT_4_4_4_4_REV
    case 0x8034: // UNSIGNED_SHORT_5_5_5_1
    case 0x8366: // UNSIGNED_SHORT_1_5_5_5_REV
        return 2;
    case 0x8035: // UNSIGNED_INT_8_8_8_8
    case 0x8367: // UNSIGNED_INT_8_8_8_8_REV
    case 0x8036: // UNSIGNED_INT_10_10_10_2
    case 0x8368: // UNSIGNED_INT_2_10_10_10_REV
    case 0x84FA: // UNSIGNED_INT_24_8
    case 0x8C3B: // UNSIGNED_INT_10F_11F_11F_REV
    case 0x8C3E: // UNSIGNED_INT_5_9_9_9_REV
        return 4;
    case 0x8DAD: // FLOAT_32_UNSIGNED_INT_24_8_REV
        return 8;
    default:
        return 0;
    }
}

// Checked a * b + c; false on overflow.
bool MulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& out) noexcept {
    std::uint64_t product = 0;
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(product, c, &out);
}

std::uint64_t NonNegative(std::int32_t value) noexcept {
    return static_cast<std::uint64_t>(std::max(value, 0));
}

} // namespace

ImageSize UnpackedImageSize(std::int32_t width, std::int32_t height, std::uint32_t format,
                            std::uint32_t type, const UnpackState& unpack) noexcept {
    const std::uint64_t components = Components(format);
    const std::uint64_t group = type == kBitmap ? 1 : PixelBytes(type, components);
    if (components == 0 || group == 0) {
        return {};
    }
    ImageSize size{.known = true};
    const std::uint64_t w = NonNegative(width), h = NonNegative(height);
    if (w == 0 || h == 0) {
        return size;
    }
    const std::uint64_t align = std::max<std::uint64_t>(NonNegative(unpack.alignment), 1);
    const std::uint64_t rowPixels = unpack.rowLength > 0 ? NonNegative(unpack.rowLength) : w;
    const std::uint64_t skipRows = NonNegative(unpack.skipRows);
    const std::uint64_t skipPixels = NonNegative(unpack.skipPixels);

    // Bytes of one row in memory, and of the part of the last row that is read.
    std::uint64_t rowBytes = 0, lastRow = 0, start = 0;
    if (type == kBitmap) {
        // One bit per pixel; skipped pixels are bits of each row.
        rowBytes = (rowPixels + 7) / 8;
        lastRow = (skipPixels + w + 7) / 8;
    } else if (!MulAdd(group, rowPixels, 0, rowBytes) || !MulAdd(group, w, 0, lastRow) ||
               !MulAdd(group, skipPixels, 0, start)) {
        return {.known = true, .overflow = true};
    }
    // Rows start on multiples of the alignment.
    if (rowBytes % align != 0 &&
        __builtin_add_overflow(rowBytes, align - rowBytes % align, &rowBytes)) {
        return {.known = true, .overflow = true};
    }
    // skipped rows and all rows but the last in full, then the last one read.
    std::uint64_t end = 0;
    if (!MulAdd(rowBytes, skipRows + h - 1, start, end) ||
        __builtin_add_overflow(end, lastRow, &size.bytes)) {
        return {.known = true, .overflow = true};
    }
    return size;
}

UnpackState CurrentUnpackState() noexcept {
    UnpackState unpack;
    gl11::glGetIntegerv(0x0CF5, &unpack.alignment);  // UNPACK_ALIGNMENT
    gl11::glGetIntegerv(0x0CF2, &unpack.rowLength);  // UNPACK_ROW_LENGTH
    gl11::glGetIntegerv(0x0CF3, &unpack.skipRows);   // UNPACK_SKIP_ROWS
    gl11::glGetIntegerv(0x0CF4, &unpack.skipPixels); // UNPACK_SKIP_PIXELS
    return unpack;
}

void RequirePixels(const char* operation, std::int32_t width, std::int32_t height,
                   std::uint32_t format, std::uint32_t type, std::size_t elementSize,
                   std::size_t given) {
    RequireNotNegative(operation, "width", width);
    RequireNotNegative(operation, "height", height);
    std::int32_t unpackBuffer = 0;
    gl11::glGetIntegerv(0x88EF, &unpackBuffer); // PIXEL_UNPACK_BUFFER_BINDING
    if (unpackBuffer != 0) {
        return; // the address is an offset into that buffer, which OpenGL checks
    }
    const ImageSize size = UnpackedImageSize(width, height, format, type, CurrentUnpackState());
    if (size.overflow) {
        ThrowTooLarge(operation);
    }
    const std::uint64_t needed = size.bytes / elementSize + (size.bytes % elementSize != 0);
    RequireElements(operation, needed, given);
}

} // namespace kivo::detail
