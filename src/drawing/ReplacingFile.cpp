/*
 * Buffers an image's bytes into a new file beside the target, which replaces the target on Commit
 * and is removed if that never succeeds.
 */
#include "drawing/ReplacingFile.hpp"

#include <cstring>
#include <utility>

namespace kivo::detail {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

} // namespace

ReplacingFile::ReplacingFile(std::string path)
    : path_(std::move(path)), file_(CreateFileBeside(path_)) {
    // The destructor does not run when a constructor throws, so the new file is removed here.
    try {
        buffer_.reserve(kBufferBytes);
    } catch (...) {
        AbandonNewFile(file_);
        throw;
    }
}

ReplacingFile::~ReplacingFile() {
    if (!done_) {
        AbandonNewFile(file_);
    }
}

void ReplacingFile::Write(const void* bytes, std::size_t n) {
    // Flushing first keeps the bytes in order, also before a large block that bypasses the buffer.
    if (buffer_.size() + n > kBufferBytes) {
        Flush();
    }
    if (n >= kBufferBytes) {
        WriteNewFile(file_, path_, bytes, n);
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    buffer_.insert(buffer_.end(), p, p + n);
}

void ReplacingFile::Flush() {
    if (!buffer_.empty()) {
        WriteNewFile(file_, path_, buffer_.data(), buffer_.size());
        buffer_.clear();
    }
}

void ReplacingFile::Commit() {
    Flush();
    ReplaceWithNewFile(file_, path_);
    // Set last, so that a throw above leaves the clean-up to the destructor.
    done_ = true;
}

} // namespace kivo::detail
