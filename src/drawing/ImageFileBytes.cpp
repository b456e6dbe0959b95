#include "drawing/ImageFileBytes.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "drawing/BitmapSize.hpp"
#include "drawing/JpegMarkers.hpp"
#include "drawing/PngChunks.hpp"

namespace kivo::detail {

void FailFromFile(const std::string& path, const std::string& what) {
    throw std::runtime_error("Bitmap::FromFile(): " + path + ": " + what);
}

namespace {

// The smallest read: small chunks come many to one read call.
constexpr std::size_t kReadAhead = std::size_t{1} << 16;
constexpr std::size_t kChunkOverhead = 12;
constexpr std::uint64_t kInitialReserve = std::uint64_t{1} << 22;

} // namespace

std::vector<std::uint8_t> ReadImageFileBytes(const std::string& path, std::uint64_t size,
                                             const BitmapLimits& limits, const FileReader& read) {
    const std::uint64_t limit = FileSizeLimit(limits);
    if (size > limit) {
        FailFromFile(path, "the file's " + std::to_string(size) + " bytes exceed the limit of " +
                               std::to_string(limit) + " bytes");
    }
    // `size` is only what the file says about itself: a file in /proc says 0,
    // and a file can grow while it is read. The bytes actually read are held
    // to the limit whatever it said.
    auto tooLong = [&] {
        FailFromFile(path,
                     "the file holds more than the limit of " + std::to_string(limit) + " bytes");
    };
    std::uint8_t signature[sizeof kPngSignature];
    const std::size_t head = read(signature, sizeof signature);
    if (head > limit) {
        tooLong();
    }
    const bool png = HasPngSignature({signature, head});
    if (!png && !HasJpegSignature({signature, head})) {
        FailFromFile(path, head == 0 ? "the file is empty" : kNotAnImage);
    }
    std::vector<std::uint8_t> bytes;
    try {
        // Room for a typical file at once; a larger one grows as its chunks are
        // read, so a small image at the head of a huge file takes no more.
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, kInitialReserve)));
        bytes.assign(signature, signature + head);
        // Makes the first `n` bytes of the file present; false when it is shorter.
        auto have = [&](std::uint64_t n) {
            while (bytes.size() < n) {
                const std::uint64_t at = bytes.size();
                if (at >= limit) {
                    // At the limit: one byte more than it allows is one too many.
                    std::uint8_t probe = 0;
                    if (read(&probe, 1) == 0) {
                        return false;
                    }
                    tooLong();
                }
                // Each read at most doubles what is held, so memory follows the
                // bytes the file really has, not what a chunk header claims.
                const auto want = static_cast<std::size_t>(
                    std::min({std::max<std::uint64_t>(n - at, kReadAhead), limit - at,
                              std::max<std::uint64_t>(at, kReadAhead)}));
                bytes.resize(static_cast<std::size_t>(at) + want);
                const std::size_t got = read(bytes.data() + at, want);
                bytes.resize(static_cast<std::size_t>(at) + got);
                if (got == 0) {
                    return false;
                }
            }
            return true;
        };
        if (!png) {
            // A JPEG file is read whole, to its end.
            while (have(bytes.size() + 1)) {
            }
            return bytes;
        }
        // Chunk by chunk up to the end of IEND.
        std::uint64_t next = sizeof kPngSignature;
        while (have(next + kChunkOverhead)) {
            const std::uint8_t* chunk = bytes.data() + next;
            // A chunk reaching past the end of the file is refused unread (when
            // the file tells its size).
            if (std::string problem =
                    size != 0
                        ? ChunkFitProblem(chunk, next, std::max<std::uint64_t>(size, bytes.size()))
                        : "";
                !problem.empty()) {
                FailFromFile(path, problem);
            }
            const std::uint64_t length = (std::uint64_t{chunk[0]} << 24) |
                                         (std::uint64_t{chunk[1]} << 16) |
                                         (std::uint64_t{chunk[2]} << 8) | chunk[3];
            const bool last = std::memcmp(chunk + 4, "IEND", 4) == 0;
            next += kChunkOverhead + length;
            if (!have(next) || last) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        FailFromFile(path,
                     "not enough memory to read the file's " + std::to_string(size) + " bytes");
    }
    return bytes;
}

} // namespace kivo::detail
