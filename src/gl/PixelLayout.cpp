#include "gl/PixelLayout.hpp"

#include <algorithm>

#include "kivo/GL.hpp"

namespace kivo::detail {

namespace {

// Components per pixel of a pixel format; 0 for a value that is none.
std::uint64_t Components(std::uint32_t format) noexcept {
    switch (format) {
    case GL::COLOR_INDEX:
    case GL::STENCIL_INDEX:
    case GL::DEPTH_COMPONENT:
    case GL::RED:
    case GL::GREEN:
    case GL::BLUE:
    case GL::ALPHA:
    case GL::LUMINANCE:
    case GL::RED_INTEGER:
    case GL::GREEN_INTEGER:
    case GL::BLUE_INTEGER:
    case GL::ALPHA_INTEGER:
        return 1;
    case GL::LUMINANCE_ALPHA:
    case GL::RG:
    case GL::RG_INTEGER:
    case GL::DEPTH_STENCIL:
        return 2;
    case GL::RGB:
    case GL::BGR:
    case GL::RGB_INTEGER:
    case GL::BGR_INTEGER:
        return 3;
    case GL::RGBA:
    case GL::BGRA:
    case GL::RGBA_INTEGER:
    case GL::BGRA_INTEGER:
    case GL::ABGR_EXT:
        return 4;
    default:
        return 0;
    }
}

// Bytes per pixel of `type` with `components` components; 0 for a value that is
// no pixel type. Packed types hold a whole pixel in one value.
std::uint64_t PixelBytes(std::uint32_t type, std::uint64_t components) noexcept {
    switch (type) {
    case GL::BYTE:
    case GL::UNSIGNED_BYTE:
        return components;
    case GL::SHORT:
    case GL::UNSIGNED_SHORT:
    case GL::HALF_FLOAT:
        return 2 * components;
    case GL::INT:
    case GL::UNSIGNED_INT:
    case GL::FLOAT:
        return 4 * components;
    case GL::UNSIGNED_BYTE_3_3_2:
    case GL::UNSIGNED_BYTE_2_3_3_REV:
        return 1;
    case GL::UNSIGNED_SHORT_5_6_5:
    case GL::UNSIGNED_SHORT_5_6_5_REV:
    case GL::UNSIGNED_SHORT_4_4_4_4:
    case GL::UNSIGNED_SHORT_4_4_4_4_REV:
    case GL::UNSIGNED_SHORT_5_5_5_1:
    case GL::UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    case GL::UNSIGNED_INT_8_8_8_8:
    case GL::UNSIGNED_INT_8_8_8_8_REV:
    case GL::UNSIGNED_INT_10_10_10_2:
    case GL::UNSIGNED_INT_2_10_10_10_REV:
    case GL::UNSIGNED_INT_24_8:
    case GL::UNSIGNED_INT_10F_11F_11F_REV:
    case GL::UNSIGNED_INT_5_9_9_9_REV:
        return 4;
    case GL::FLOAT_32_UNSIGNED_INT_24_8_REV:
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
    const std::uint64_t group = type == GL::BITMAP ? 1 : PixelBytes(type, components);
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
    if (type == GL::BITMAP) {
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
    gl11::glGetIntegerv(GL::UNPACK_ALIGNMENT, &unpack.alignment);
    gl11::glGetIntegerv(GL::UNPACK_ROW_LENGTH, &unpack.rowLength);
    gl11::glGetIntegerv(GL::UNPACK_SKIP_ROWS, &unpack.skipRows);
    gl11::glGetIntegerv(GL::UNPACK_SKIP_PIXELS, &unpack.skipPixels);
    return unpack;
}

void RequirePixels(const char* operation, std::int32_t width, std::int32_t height,
                   std::uint32_t format, std::uint32_t type, std::size_t elementSize,
                   std::size_t given) {
    RequireNotNegative(operation, "width", width);
    RequireNotNegative(operation, "height", height);
    std::int32_t unpackBuffer = 0;
    gl11::glGetIntegerv(GL::PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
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
