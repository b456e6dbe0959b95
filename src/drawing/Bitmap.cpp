/*
 * Builds, moves and locks the pixel memory of a Bitmap, which is one malloc-family block of rows
 * held in pixels_. LockBits hands out either a pointer straight into that block or, when another
 * pixel format is asked for, a converted copy in lockBuffer_. UnlockBits stores such a copy back
 * and clears the lock record, so each LockBits needs its UnlockBits before the next. A moved-from
 * bitmap is marked by a null pixels_.
 */
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "drawing/BitmapSize.hpp"
#include "drawing/PixelConversion.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

// The return after the switch serves values cast to the enum from outside its named set.
const char* ModeName(ImageLockMode mode) noexcept {
    switch (mode) {
    case ImageLockMode::ReadOnly:
        return "ReadOnly";
    case ImageLockMode::WriteOnly:
        return "WriteOnly";
    case ImageLockMode::ReadWrite:
        return "ReadWrite";
    }
    return "unknown";
}

std::string Describe(const Rectangle& r) {
    return "(" + std::to_string(r.X) + ", " + std::to_string(r.Y) + ", " + std::to_string(r.Width) +
           ", " + std::to_string(r.Height) + ")";
}

} // namespace

Bitmap::Bitmap(std::int32_t width, std::int32_t height, kivo::PixelFormat format,
               const BitmapLimits& limits) {
    // Runs before the casts to unsigned below, where a width of -1 would turn into a huge number.
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("Bitmap::Bitmap(): the size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is not positive");
    }
    if (BytesPerPixel(format) == 0) {
        throw std::invalid_argument("Bitmap::Bitmap(): unsupported pixel format " +
                                    std::to_string(static_cast<std::int32_t>(format)));
    }
    if (const std::string problem = detail::SizeLimitProblem(
            static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), format, limits);
        !problem.empty()) {
        throw std::length_error("Bitmap::Bitmap(): " + problem);
    }
    width_ = width;
    height_ = height;
    // The cast loses nothing, because SizeLimitProblem has refused strides above the int32 range.
    stride_ = static_cast<std::int32_t>(detail::StrideFor(width, format));
    format_ = format;
    // calloc makes a new image start as zero bytes. The factors are widened first, since 160000
    // bytes x 40000 rows is 6.4 billion, too much for 32 bits.
    pixels_ = static_cast<std::uint8_t*>(
        std::calloc(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), 1));
    if (pixels_ == nullptr) {
        throw std::bad_alloc();
    }
}

// Destroying a bitmap that is still locked drops a converted copy without storing it back.
Bitmap::~Bitmap() {
    std::free(lockBuffer_);
    std::free(pixels_);
}

// A lock moves along with the pixels: the Scan0 the caller holds stays valid, and UnlockBits must
// then be called on the new object. The source is left with null pointers, so its destructor frees
// nothing.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)), format_(other.format_),
      pixels_(std::exchange(other.pixels_, nullptr)), lock_(std::exchange(other.lock_, {})),
      lockRect_(other.lockRect_), lockMode_(other.lockMode_),
      lockBuffer_(std::exchange(other.lockBuffer_, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    // Without this test, assigning a bitmap to itself would free its own pixels.
    if (this != &other) {
        std::free(lockBuffer_);
        std::free(pixels_);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        format_ = other.format_;
        pixels_ = std::exchange(other.pixels_, nullptr);
        lock_ = std::exchange(other.lock_, {});
        lockRect_ = other.lockRect_;
        lockMode_ = other.lockMode_;
        lockBuffer_ = std::exchange(other.lockBuffer_, nullptr);
    }
    return *this;
}

BitmapData Bitmap::LockBits(const Rectangle& rect, ImageLockMode mode, kivo::PixelFormat format) {
    if (pixels_ == nullptr) {
        throw std::logic_error(
            "Bitmap::LockBits(): the bitmap holds no pixels (it was moved from)");
    }
    if (IsLocked()) {
        throw std::logic_error("Bitmap::LockBits(): the bitmap is locked already (" +
                               std::string(ModeName(lockMode_)) + " lock of " +
                               Describe(lockRect_) + "); call UnlockBits first");
    }
    if (mode != ImageLockMode::ReadOnly && mode != ImageLockMode::WriteOnly &&
        mode != ImageLockMode::ReadWrite) {
        throw std::invalid_argument("Bitmap::LockBits(): unknown lock mode " +
                                    std::to_string(static_cast<std::int32_t>(mode)));
    }
    if (BytesPerPixel(format) == 0) {
        throw std::invalid_argument("Bitmap::LockBits(): unsupported pixel format " +
                                    std::to_string(static_cast<std::int32_t>(format)));
    }
    // The sums are 64-bit because X = 2147483647 with Width = 1 would overflow 32 bits and could
    // pass as inside.
    if (rect.X < 0 || rect.Y < 0 || rect.Width <= 0 || rect.Height <= 0 ||
        std::int64_t{rect.X} + rect.Width > width_ ||
        std::int64_t{rect.Y} + rect.Height > height_) {
        throw std::out_of_range("Bitmap::LockBits(): the rectangle " + Describe(rect) +
                                " is not inside the " + std::to_string(width_) + "x" +
                                std::to_string(height_) + " image");
    }

    // With a stride of 32 and 3 bytes per pixel, a rectangle at (2, 3) starts at byte 3 * 32 + 2 *
    // 3 = 102.
    std::uint8_t* first = pixels_ + static_cast<std::ptrdiff_t>(rect.Y) * stride_ +
                          static_cast<std::ptrdiff_t>(rect.X) * BytesPerPixel(format_);
    // In the bitmap's own format the caller works in place, and the stride stays that of the full
    // image, so a step to the next row passes over pixels outside the rectangle.
    BitmapData data{rect.Width, rect.Height, stride_, format, first};
    if (format != format_) {
        data.Stride = static_cast<std::int32_t>(detail::StrideFor(rect.Width, format));
        const auto bytes =
            static_cast<std::size_t>(data.Stride) * static_cast<std::size_t>(rect.Height);
        // Pixels a write-only caller does not write are stored back as zero bytes.
        lockBuffer_ = static_cast<std::uint8_t*>(
            mode == ImageLockMode::WriteOnly ? std::calloc(bytes, 1) : std::malloc(bytes));
        // Thrown before lock_ is set, so the bitmap stays unlocked.
        if (lockBuffer_ == nullptr) {
            throw std::bad_alloc();
        }
        if (mode != ImageLockMode::WriteOnly) {
            detail::ConvertPixels(first, stride_, format_, lockBuffer_, data.Stride, format,
                                  rect.Width, rect.Height);
        }
        data.Scan0 = lockBuffer_;
    }
    lock_ = data;
    lockRect_ = rect;
    lockMode_ = mode;
    return data;
}

void Bitmap::UnlockBits(const BitmapData& data) {
    if (!IsLocked()) {
        throw std::logic_error("Bitmap::UnlockBits(): the bitmap is not locked");
    }
    // Only Scan0 identifies the lock. The store below uses the recorded lock_ and lockRect_, so
    // changes to the caller's other fields have no effect.
    if (data.Scan0 != lock_.Scan0) {
        throw std::invalid_argument(
            "Bitmap::UnlockBits(): the record does not describe this bitmap's current lock");
    }
    // A lock without a buffer was written in place, and a read-only copy is discarded. Otherwise
    // the whole rectangle is converted back, not just the pixels that changed.
    if (lockBuffer_ != nullptr && lockMode_ != ImageLockMode::ReadOnly) {
        std::uint8_t* first = pixels_ + static_cast<std::ptrdiff_t>(lockRect_.Y) * stride_ +
                              static_cast<std::ptrdiff_t>(lockRect_.X) * BytesPerPixel(format_);
        detail::ConvertPixels(lockBuffer_, lock_.Stride, lock_.PixelFormat, first, stride_, format_,
                              lockRect_.Width, lockRect_.Height);
    }
    std::free(lockBuffer_);
    // Must be null again: a later in-place lock would otherwise be taken for a converted one, and
    // the destructor would free the block twice.
    lockBuffer_ = nullptr;
    lock_ = {};
}

} // namespace kivo
