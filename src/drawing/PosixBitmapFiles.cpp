// Bitmap::FromFile on Linux: opening the file and checking that it is a
// regular one (ReadPngFile); the shared steps are in PngFileBytes.cpp and
// BitmapPng.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/PngFileBytes.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

// A file descriptor that is always closed.
class File {
public:
    explicit File(const std::string& path)
        // Non-blocking, so that opening a FIFO without a writer returns at once.
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
    ~File() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

const char* KindOf(mode_t mode) noexcept {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Reads up to `size` bytes at offset `done` onwards; returns the bytes read in all.
std::size_t ReadInto(int fd, std::uint8_t* to, std::size_t size, std::size_t done,
                     const std::string& path) {
    while (done < size) {
        const ssize_t got = ::read(fd, to + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            detail::FailFromFile(path, std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

std::vector<std::uint8_t> detail::ReadPngFile(const std::string& path, const BitmapLimits& limits) {
    const File file(path);
    if (file.fd() < 0) {
        detail::FailFromFile(path, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) {
        detail::FailFromFile(path, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        detail::FailFromFile(path, std::string("cannot be read as an image: it is ") +
                                       KindOf(info.st_mode));
    }
    return ReadPngFileBytes(
        path, static_cast<std::uint64_t>(info.st_size), limits,
        [&](std::uint8_t* to, std::size_t n) { return ReadInto(file.fd(), to, n, 0, path); });
}

} // namespace kivo
