// The JPEG library calls on Linux: libjpeg-turbo's TurboJPEG interface. It
// reports errors (and warnings, such as data that ends early) through its
// return values and never ends the process.
#include <turbojpeg.h>

#include <new>

#include "drawing/JpegCodec.hpp"

namespace kivo::detail {
namespace {

// A TurboJPEG instance that is always destroyed.
class Instance {
public:
    // A null handle throws here, so the functions below use get() unchecked. The destructor does
    // not run after a throwing constructor, so tjDestroy never sees null.
    explicit Instance(tjhandle handle) : handle_(handle) {
        if (handle_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Instance() { tjDestroy(handle_); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    tjhandle get() const noexcept { return handle_; }
    // Copies the text, which belongs to the instance and would not outlive it.
    std::string Error() const { return tjGetErrorStr2(handle_); }

private:
    tjhandle handle_;
};

int Subsampling(JpegSubsampling s) noexcept {
    switch (s) {
    case JpegSubsampling::Yuv444:
        return TJSAMP_444;
    case JpegSubsampling::Yuv422:
        return TJSAMP_422;
    case JpegSubsampling::Gray:
        return TJSAMP_GRAY;
    case JpegSubsampling::Yuv420:
        // Yuv420 shares the final return, which also catches a value outside the enumeration.
        break;
    }
    return TJSAMP_420;
}

} // namespace

// Returns an empty string on success. A warning also gives a nonzero status, so data that ends
// early is reported as a failure even though part of `out` may have been written.
std::string DecompressJpeg(std::span<const std::uint8_t> bytes, std::uint8_t* out,
                           std::size_t pitch, std::uint32_t width, std::uint32_t height,
                           JpegSamples samples) {
    const Instance decoder(tjInitDecompress());
    // Cmyk samples take four bytes per pixel in `out` and the others three, which pitch has to
    // allow for.
    const int status =
        tjDecompress2(decoder.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), out,
                      static_cast<int>(width), static_cast<int>(pitch), static_cast<int>(height),
                      samples == JpegSamples::Cmyk ? TJPF_CMYK : TJPF_BGR, 0);
    return status == 0 ? std::string() : "the JPEG decoder stopped: " + decoder.Error();
}

std::string CompressJpeg(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width,
                         std::uint32_t height, std::size_t bytesPerPixel,
                         const JpegOptions& options, ReplacingFile& out) {
    const Instance encoder(tjInitCompress());
    // A null buffer and a flags value of 0 let the library allocate the output and grow it as
    // needed. It must be released with tjFree on each way out.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With four bytes per pixel the fourth is ignored (BGRX), so alpha does not reach the JPEG.
    const int status =
        tjCompress2(encoder.get(), pixels, static_cast<int>(width), static_cast<int>(pitch),
                    static_cast<int>(height), bytesPerPixel == 3 ? TJPF_BGR : TJPF_BGRX, &jpeg,
                    &size, Subsampling(options.subsampling), options.quality, 0);
    if (status != 0) {
        // The buffer may be null or partly filled after a failure; tjFree accepts both.
        tjFree(jpeg);
        return "the JPEG encoder stopped: " + encoder.Error();
    }
    // Write can throw when the disk write fails, and the library's buffer has no owner that would
    // free it. Nothing is committed here, so the target file stays unchanged until Commit() is
    // called on `out`.
    try {
        out.Write(jpeg, size);
    } catch (...) {
        tjFree(jpeg);
        throw;
    }
    tjFree(jpeg);
    return {};
}

} // namespace kivo::detail
