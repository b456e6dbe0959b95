// Bitmap::FromFile on Windows: opening the file and checking that it is a
// regular one through the Win32 file calls (ReadPngFile); the shared steps
// are in PngFileBytes.cpp and BitmapPng.cpp.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/PngFileBytes.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

// The system's text for the calling thread's last error.
std::string LastErrorText() {
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

// A file handle that is always closed.
class File {
public:
    explicit File(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~File() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    HANDLE handle() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

// Reads up to `size` bytes at offset `done` onwards; returns the bytes read in all.
std::size_t ReadInto(HANDLE file, std::uint8_t* to, std::size_t size, std::size_t done,
                     const std::string& path) {
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (ReadFile(file, to + done, chunk, &got, nullptr) == FALSE) {
            detail::FailFromFile(path, LastErrorText());
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace

std::vector<std::uint8_t> detail::ReadPngFile(const std::string& path, const BitmapLimits& limits) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        detail::FailFromFile(path, "cannot be read as an image: it is a directory");
    }
    const File file(path);
    if (file.handle() == INVALID_HANDLE_VALUE) {
        detail::FailFromFile(path, LastErrorText());
    }
    if (GetFileType(file.handle()) != FILE_TYPE_DISK) {
        detail::FailFromFile(path, "cannot be read as an image: it is not a regular file");
    }
    LARGE_INTEGER length{};
    if (GetFileSizeEx(file.handle(), &length) == FALSE) {
        detail::FailFromFile(path, LastErrorText());
    }
    return ReadPngFileBytes(
        path, static_cast<std::uint64_t>(length.QuadPart), limits,
        [&](std::uint8_t* to, std::size_t n) { return ReadInto(file.handle(), to, n, 0, path); });
}

} // namespace kivo
