#include <stdexcept>
#include <string>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "resources/GL11Pixels.hpp"
#include "resources/PixelStore.hpp"

namespace kivo {
namespace {

// A read-only lock of the whole bitmap in the upload layout, for the span of
// one upload: unlocked whatever the upload does. 32-bit bitmaps are locked in
// their own format (their rows are width x 4 bytes, nothing is copied); a
// 24-bit one is locked as Format32bppArgb, one converted copy with alpha 255.
class UploadLock {
public:
    explicit UploadLock(Bitmap& bm)
        : bm_(bm),
          data_(bm.LockBits({0, 0, bm.Width(), bm.Height()}, ImageLockMode::ReadOnly,
                            BytesPerPixel(bm.PixelFormat()) == 4 ? bm.PixelFormat()
                                                                 : PixelFormat::Format32bppArgb)) {}
    ~UploadLock() { bm_.UnlockBits(data_); }
    UploadLock(const UploadLock&) = delete;
    UploadLock& operator=(const UploadLock&) = delete;

    const void* pixels() const noexcept { return data_.Scan0; }

private:
    Bitmap& bm_;
    BitmapData data_;
};

} // namespace

BitmapData KIVO::LockBits(Bitmap& bm) {
    return bm.LockBits({0, 0, bm.Width(), bm.Height()}, ImageLockMode::ReadOnly, bm.PixelFormat());
}

void KIVO::TexImage2D(Bitmap& bm) {
    const UploadLock locked(bm);
    const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Unpack,
                                        "KIVO::TexImage2D");
    detail::gl11::glTexImage2D(GL::TEXTURE_2D, 0, static_cast<std::int32_t>(GL::RGBA), bm.Width(),
                               bm.Height(), 0, GL::BGRA_EXT, GL::UNSIGNED_BYTE, locked.pixels());
}

void KIVO::TexImage2D(Bitmap& bm, const TextureOptions& options) {
    if (options.srgb && options.internalFormat != 0) {
        throw std::invalid_argument("KIVO::TexImage2D(): give srgb or an internalFormat, not both");
    }
    if (options.level < 0) {
        throw std::invalid_argument("KIVO::TexImage2D(): the level " +
                                    std::to_string(options.level) + " is negative");
    }
    const std::uint32_t internal = options.internalFormat != 0 ? options.internalFormat
                                   : options.srgb              ? GL::SRGB8_ALPHA8
                                                               : GL::RGBA8;
    {
        const UploadLock locked(bm);
        const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Unpack,
                                            "KIVO::TexImage2D");
        detail::gl11::glTexImage2D(GL::TEXTURE_2D, options.level,
                                   static_cast<std::int32_t>(internal), bm.Width(), bm.Height(), 0,
                                   GL::BGRA_EXT, GL::UNSIGNED_BYTE, locked.pixels());
    }
    if (options.mipmaps) {
        GL::GenerateMipmap(GL::TEXTURE_2D);
    }
}

void KIVO::TexSubImage2D(std::int32_t x, std::int32_t y, Bitmap& bm) {
    const UploadLock locked(bm);
    const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Unpack,
                                        "KIVO::TexSubImage2D");
    detail::gl11::glTexSubImage2D(GL::TEXTURE_2D, 0, x, y, bm.Width(), bm.Height(), GL::BGRA_EXT,
                                  GL::UNSIGNED_BYTE, locked.pixels());
}

void KIVO::TexParameterFilter(std::int32_t param) {
    detail::gl11::glTexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, param);
    detail::gl11::glTexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, param);
}

} // namespace kivo
