// Bitmap's files on Windows, through the Win32 file calls: opening a file to
// read and checking that it is a regular one (ReadImageFile), and the new file
// that Save writes beside its target and moves over it (ReplacingFile.hpp).
// The shared steps are in ImageFileBytes.cpp, ReplacingFile.cpp and BitmapFormats.cpp.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/ImageFileBytes.hpp"
#include "drawing/ReplacingFile.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

// The system's text for the calling thread's last error.
std::string LastErrorText() {
    // Read before any other call here, because a later system call can replace the thread's last
    // error. Callers likewise ask for this text straight after the call that failed.
    const DWORD code = GetLastError();
    char text[256] = {};
    // No arguments are passed for inserts such as %1, so they are left as they are. If the system
    // has no text for the code, the buffer stays all zeros and the result falls back to, for
    // example, "error 5".
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string message(text);
    // System messages end in a line break, which would split the longer message this text is put
    // into.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

// A file handle that is always closed.
class File {
public:
    // A failed open does not throw: the handle is then INVALID_HANDLE_VALUE, which ReadImageFile
    // must check before using it. Sharing only for reading keeps others from opening the file to
    // write while it is measured and read.
    explicit File(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~File() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    // A copy would close the same handle a second time.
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
        // ReadFile counts in a DWORD, so a large read goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (ReadFile(file, to + done, chunk, &got, nullptr) == FALSE) {
            detail::FailFromFile(path, LastErrorText());
        }
        // Success with no bytes means the end of the file, so the result can be less than `size`;
        // the caller has to compare.
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

[[noreturn]] void FailSave(const std::string& path, const std::string& what) {
    throw std::runtime_error("Bitmap::Save(): " + path + ": " + what);
}

// The value -1 corresponds to INVALID_HANDLE_VALUE, so callers test for it before using the
// result.
HANDLE AsHandle(std::intptr_t handle) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the number holds a file HANDLE
    return reinterpret_cast<HANDLE>(handle);
}

// Refuses a target that exists and is not a regular file on a disk (a
// directory, a device such as NUL or COM1, a pipe).
void CheckTarget(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out first or a missing file would pass for a directory.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        FailSave(path, "cannot be written as an image: it is a directory");
    }
    // Access 0 asks only to query the file, and all sharing is allowed, so this probe does not
    // need read or write permission on the target's data.
    const HANDLE existing =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        return; // missing (or unreadable): creating the new file says what is wrong
    }
    const DWORD type = GetFileType(existing);
    // Closed before the check below, since FailSave throws and nothing else owns this handle.
    CloseHandle(existing);
    if (type != FILE_TYPE_DISK) {
        FailSave(path, "cannot be written as an image: it is not a regular file");
    }
}

} // namespace

// First step of a save: WriteNewFile then fills the file, and ReplaceWithNewFile moves it over the
// target or AbandonNewFile removes it. The target itself is untouched until the move.
detail::NewFile detail::CreateFileBeside(const std::string& path) {
    if (path.empty()) {
        FailSave(path, "no file name");
    }
    CheckTarget(path);
    NewFile file;
    file.target = path;
    // The separator stays with the directory, so "C:a.png" splits into "C:" and "a.png". Staying
    // in the target's directory keeps the later move on one volume, as MoveFileExA is not told it
    // may copy.
    const std::size_t slash = path.find_last_of("/\\:");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The thread's id is mixed in so that two threads of one process starting in the same tick get
    // different names.
    const unsigned long long seed = GetTickCount64() ^ (GetCurrentThreadId() * 0x9E3779B9ull);
    for (unsigned attempt = 0; file.handle == -1; ++attempt) {
        char tag[64];
        std::snprintf(tag, sizeof tag, "%lu-%llx.kivo-new", GetCurrentProcessId(),
                      seed + attempt * 0x9E3779B97F4A7C15ull);
        // For "img/a.png" this gives "img/.a.png.", then the process id, a dash, a hexadecimal
        // number and ".kivo-new".
        file.path.assign(dir).append(".").append(base).append(".").append(tag);
        // CREATE_NEW fails when the name is taken, so no existing file is overwritten.
        const HANDLE handle = CreateFileA(file.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // Only a taken name is worth another try, and after 101 names (attempts 0 to 100) that
            // ends as an error too.
            if (error != ERROR_FILE_EXISTS || attempt == 100) {
                SetLastError(error);
                FailSave(path, LastErrorText());
            }
            continue;
        }
        file.handle = reinterpret_cast<std::intptr_t>(handle);
    }
    return file;
}

// Appends at the handle's current position, so successive calls build up the file in order. `path`
// serves only for the error text.
void detail::WriteNewFile(const NewFile& file, const std::string& path, const void* bytes,
                          std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (n > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        DWORD put = 0;
        // A successful write of no bytes counts as a failure, or the loop would never end.
        if (WriteFile(AsHandle(file.handle), p, chunk, &put, nullptr) == FALSE || put == 0) {
            FailSave(path, LastErrorText());
        }
        p += put;
        n -= put;
    }
}

void detail::ReplaceWithNewFile(NewFile& file, const std::string& path) {
    const HANDLE handle = AsHandle(file.handle);
    // Flushed before the move, so that the target's name is not given to data still waiting in the
    // system's cache.
    if (FlushFileBuffers(handle) == FALSE) {
        FailSave(path, LastErrorText());
    }
    // Given up before the close, so that AbandonNewFile does not close the handle again if
    // CloseHandle reports a failure.
    file.handle = -1;
    if (CloseHandle(handle) == FALSE) {
        FailSave(path, LastErrorText());
    }
    // The handle must be closed by now: it was opened without sharing, which would block the
    // rename.
    if (MoveFileExA(file.path.c_str(), file.target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
        FailSave(path, LastErrorText());
    }
    // An empty path tells AbandonNewFile that there is nothing to delete. After a failure above it
    // is still set, so the new file can be removed.
    file.path.clear();
}

// Works after any step and when repeated, since each part is marked as done. The close comes first
// because the unshared handle would block the deletion.
void detail::AbandonNewFile(NewFile& file) noexcept {
    if (file.handle != -1) {
        CloseHandle(AsHandle(file.handle));
        file.handle = -1;
    }
    if (!file.path.empty()) {
        DeleteFileA(file.path.c_str());
        file.path.clear();
    }
}

std::vector<std::uint8_t> detail::ReadImageFile(const std::string& path,
                                                const BitmapLimits& limits) {
    // CreateFileA refuses a directory opened this way with a plain access error, so this is asked
    // first to give a clearer reason.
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
    // The offset is 0 because `to` is already where the bytes belong; the handle's own position
    // carries on from one call to the next.
    return ReadImageFileBytes(
        path, static_cast<std::uint64_t>(length.QuadPart), limits,
        [&](std::uint8_t* to, std::size_t n) { return ReadInto(file.handle(), to, n, 0, path); });
}

} // namespace kivo
