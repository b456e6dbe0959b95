// Bitmap's files on Linux: opening a file to read and checking that it is a
// regular one (ReadImageFile), and the new file that Save writes beside its
// target and renames over it (ReplacingFile.hpp). The shared steps are in
// ImageFileBytes.cpp, ReplacingFile.cpp and BitmapFormats.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/ImageFileBytes.hpp"
#include "drawing/ReplacingFile.hpp"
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

[[noreturn]] void FailSave(const std::string& path, const std::string& what) {
    throw std::runtime_error("Bitmap::Save(): " + path + ": " + what);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file `path` names once symbolic links are followed, refused unless it is
// a regular file or does not exist yet. Sets `existing` to its status when it exists.
std::string CheckedTarget(const std::string& path, struct stat& existing, bool& exists) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            FailSave(path, std::strerror(errno));
        }
        exists = false;
        return path;
    }
    if (::stat(path.c_str(), &existing) != 0) {
        FailSave(path, errno == ENOENT
                           ? "cannot be written: it is a symbolic link to a missing file"
                           : std::strerror(errno));
    }
    if (!S_ISREG(existing.st_mode)) {
        FailSave(path,
                 std::string("cannot be written as an image: it is ") + KindOf(existing.st_mode));
    }
    exists = true;
    if (!S_ISLNK(link.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        FailSave(path, std::strerror(errno));
    }
    return resolved;
}

} // namespace

detail::NewFile detail::CreateFileBeside(const std::string& path) {
    if (path.empty()) {
        FailSave(path, "no file name");
    }
    struct stat existing {};
    bool exists = false;
    NewFile file;
    file.target = CheckedTarget(path, existing, exists);
    const std::string stem = DirectoryOf(file.target) + "/." + BaseOf(file.target) + ".";
    const auto seed = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; file.handle < 0; ++attempt) {
        char tag[64];
        std::snprintf(tag, sizeof tag, "%ld-%llx.kivo-new", static_cast<long>(::getpid()),
                      seed + attempt * 0x9E3779B97F4A7C15ull);
        file.path = stem + tag;
        // 0666 less the umask, as for any new file; an existing target's mode follows.
        const int fd =
            ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            FailSave(path, std::strerror(errno));
        }
        file.handle = fd;
    }
    if (exists) {
        // The replacement keeps the permissions (and, for root, the owner) of
        // the file it replaces. A file system without them is no reason to fail.
        const int fd = static_cast<int>(file.handle);
        if (::geteuid() == 0 &&
            (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
            [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
        }
        (void)::fchmod(fd, existing.st_mode & 07777);
    }
    return file;
}

void detail::WriteNewFile(const NewFile& file, const std::string& path, const void* bytes,
                          std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (n > 0) {
        const ssize_t put = ::write(static_cast<int>(file.handle), p, n);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailSave(path, std::strerror(errno));
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
}

void detail::ReplaceWithNewFile(NewFile& file, const std::string& path) {
    const int fd = static_cast<int>(file.handle);
    if (::fsync(fd) != 0 && errno != EINVAL) {
        FailSave(path, std::strerror(errno));
    }
    file.handle = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        FailSave(path, std::strerror(errno));
    }
    if (::rename(file.path.c_str(), file.target.c_str()) != 0) {
        FailSave(path, std::strerror(errno));
    }
    file.path.clear();
    // The rename itself reaches the disk with the directory.
    const int dir = ::open(DirectoryOf(file.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void detail::AbandonNewFile(NewFile& file) noexcept {
    if (file.handle >= 0) {
        ::close(static_cast<int>(file.handle));
        file.handle = -1;
    }
    if (!file.path.empty()) {
        ::unlink(file.path.c_str());
        file.path.clear();
    }
}

std::vector<std::uint8_t> detail::ReadImageFile(const std::string& path,
                                                const BitmapLimits& limits) {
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
    return ReadImageFileBytes(
        path, static_cast<std::uint64_t>(info.st_size), limits,
        [&](std::uint8_t* to, std::size_t n) { return ReadInto(file.fd(), to, n, 0, path); });
}

} // namespace kivo
