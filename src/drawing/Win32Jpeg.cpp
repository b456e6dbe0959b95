// The JPEG library calls in the Windows build: there is no JPEG library for
// MinGW-w64 among the build's packages, so reading and writing JPEG files is
// refused with a clear message (PNG works as on Linux).
#include "drawing/JpegCodec.hpp"

namespace kivo::detail {
namespace {

constexpr const char* kNoJpeg = "JPEG files are not supported by the Windows build of kivo";

} // namespace

std::string DecompressJpeg(std::span<const std::uint8_t>, std::uint8_t*, std::size_t, std::uint32_t,
                           std::uint32_t, JpegSamples) {
    return kNoJpeg;
}

std::string CompressJpeg(const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t,
                         std::size_t, const JpegOptions&, ReplacingFile&) {
    return kNoJpeg;
}

} // namespace kivo::detail
