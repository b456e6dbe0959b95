// Bitmap's PNG input and output on Windows: the file checks through the Win32
// file calls, then the same codec as on Linux (PngCodec, on zlib).
#include <windows.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/PngCodec.hpp"
#include "drawing/PngFileBytes.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

constexpr const char* kFromFile = "Bitmap::FromFile()";

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw std::runtime_error(std::string(kFromFile) + ": " + path + ": " + what);
}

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
            Fail(path, LastErrorText());
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// The bytes of a regular PNG file (see ReadPngFileBytes).
std::vector<std::uint8_t> ReadPngFile(const std::string& path, const BitmapLimits& limits) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Fail(path, "cannot be read as an image: it is a directory");
    }
    const File file(path);
    if (file.handle() == INVALID_HANDLE_VALUE) {
        Fail(path, LastErrorText());
    }
    if (GetFileType(file.handle()) != FILE_TYPE_DISK) {
        Fail(path, "cannot be read as an image: it is not a regular file");
    }
    LARGE_INTEGER length{};
    if (GetFileSizeEx(file.handle(), &length) == FALSE) {
        Fail(path, LastErrorText());
    }
    return detail::ReadPngFileBytes(
        path, static_cast<std::uint64_t>(length.QuadPart), limits,
        [&](std::uint8_t* to, std::size_t n) { return ReadInto(file.handle(), to, n, 0, path); });
}

} // namespace

Bitmap Bitmap::FromFile(std::string_view path, const BitmapLimits& limits) {
    const std::string name(path);
    return detail::DecodePng(ReadPngFile(name, limits), limits, kFromFile, name);
}

Bitmap Bitmap::FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits) {
    return detail::DecodePng(bytes, limits, "Bitmap::FromMemory()", "PNG data in memory");
}

void Bitmap::Save(std::string_view path) const {
    if (!pixels_) {
        throw std::logic_error("Bitmap::Save(): the bitmap holds no pixels (it was moved from)");
    }
    const BitmapData own{width_, height_, stride_, format_, pixels_.get()};
    detail::EncodePng(*this, own, std::string(path).c_str());
}

} // namespace kivo
