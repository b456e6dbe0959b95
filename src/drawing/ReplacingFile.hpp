// Writing an image file so that a failure never loses what was there: the
// bytes go to a new file beside the target, which is renamed over the target
// only once it is complete and flushed to disk. A target that is not a regular
// file (a device, FIFO, socket or directory, or a symbolic link to one) is
// refused before anything is created; a symbolic link to a regular file keeps
// pointing at it, and the file it names is the one replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo::detail {

// What the platform part reports: an open new file beside the target.
struct NewFile {
    std::intptr_t handle = -1; // a file descriptor, or a Windows HANDLE
    std::string path;          // the new file's own path
    std::string target;        // the path the new file replaces (a symbolic link resolved)
};

// The platform part (PosixBitmapFiles.cpp on Linux, Win32BitmapFiles.cpp on Windows).
// Each throws std::runtime_error "Bitmap::Save(): <path>: <what>".
// Checks `path` and creates a new, empty file in its directory.
NewFile CreateFileBeside(const std::string& path);
// Writes all `n` bytes at the end of the new file.
void WriteNewFile(const NewFile& file, const std::string& path, const void* bytes, std::size_t n);
// Flushes the file to disk, closes it and renames it over the target.
void ReplaceWithNewFile(NewFile& file, const std::string& path);
// Closes and removes the new file (after a failure); never throws.
void AbandonNewFile(NewFile& file) noexcept;

// A file being written for `path`. Bytes are buffered (64 KiB) and reach the
// target only through Commit(); destroying an uncommitted file removes the
// new file and leaves the target as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void Write(const void* bytes, std::size_t n);
    // Writes what is buffered, flushes and renames the file over the target.
    void Commit();

    const std::string& Path() const noexcept { return path_; }

private:
    void Flush();

    std::string path_;
    NewFile file_;
    std::vector<std::uint8_t> buffer_;
    bool done_ = false;
};

} // namespace kivo::detail
