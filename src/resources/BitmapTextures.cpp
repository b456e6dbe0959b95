#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "resources/GL11Pixels.hpp"
#include "resources/PixelStore.hpp"
#include "resources/UploadLayout.hpp"

namespace kivo {
namespace {

// KIVO::LockBits for the span of one upload: unlocked whatever the upload does.
class ScopedLock {
public:
    explicit ScopedLock(Bitmap& bm) : bm_(bm), data_(KIVO::LockBits(bm)) {}
    ~ScopedLock() { bm_.UnlockBits(data_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    const BitmapData& data() const noexcept { return data_; }

private:
    Bitmap& bm_;
    BitmapData data_;
};

} // namespace

BitmapData KIVO::LockBits(Bitmap& bm) {
    return bm.LockBits({0, 0, bm.Width(), bm.Height()}, ImageLockMode::ReadOnly, bm.PixelFormat());
}

void KIVO::TexImage2D(Bitmap& bm) {
    const ScopedLock locked(bm);
    const detail::UploadPixels pixels(locked.data());
    const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Unpack,
                                        "KIVO::TexImage2D");
    detail::gl11::glTexImage2D(GL::TEXTURE_2D, 0, static_cast<std::int32_t>(GL::RGBA), bm.Width(),
                               bm.Height(), 0, GL::BGRA_EXT, GL::UNSIGNED_BYTE, pixels.data());
}

void KIVO::TexSubImage2D(std::int32_t x, std::int32_t y, Bitmap& bm) {
    const ScopedLock locked(bm);
    const detail::UploadPixels pixels(locked.data());
    const detail::PixelStoreGuard store(detail::PixelStoreGuard::Direction::Unpack,
                                        "KIVO::TexSubImage2D");
    detail::gl11::glTexSubImage2D(GL::TEXTURE_2D, 0, x, y, bm.Width(), bm.Height(), GL::BGRA_EXT,
                                  GL::UNSIGNED_BYTE, pixels.data());
}

void KIVO::TexParameterFilter(std::int32_t param) {
    detail::gl11::glTexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, param);
    detail::gl11::glTexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, param);
}

} // namespace kivo
