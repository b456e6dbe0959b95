// PNG bytes of any kind through a file into Bitmap::FromFile. The bytes go to
// an in-memory file (memfd, a regular file to fstat) that FromFile opens by its
// /proc path, so the file checks, the signature read and the rest of the read
// run as for a file on disk. A decode either throws std::runtime_error or gives
// a bitmap within the limits; anything else is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kivo/Drawing.hpp"

namespace {

// Small limits keep one input's memory and time low; the checks are the same.
constexpr kivo::BitmapLimits limits{2048, 2048, 4u << 20, 1u << 20};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

int File() {
    static const int fd = memfd_create("kivo-fuzz-png", MFD_CLOEXEC);
    Check(fd >= 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = File();
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        kivo::Bitmap bm = kivo::Bitmap::FromFile(path, limits);
        Check(bm.Width() > 0 && bm.Width() <= limits.MaxWidth);
        Check(bm.Height() > 0 && bm.Height() <= limits.MaxHeight);
        Check(static_cast<std::uint64_t>(bm.Stride()) * static_cast<std::uint64_t>(bm.Height()) <=
              limits.MaxBytes);
        Check(size <= limits.MaxFileBytes);
    } catch (const std::runtime_error&) {
        // A refused input: the expected outcome for most mutations.
    }
    return 0;
}
