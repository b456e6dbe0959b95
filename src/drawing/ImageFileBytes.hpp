// The part of reading an image file that every platform shares: the file-size
// limit, the signature first, then for PNG the chunks up to the end of IEND
// and no further (at most one 64 KiB read beyond it), for JPEG the whole file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"

namespace kivo::detail {

// Reads up to `n` bytes of the file into `to` and returns how many it read,
// fewer only at the end of the file; throws std::runtime_error on a read error.
using FileReader = std::function<std::size_t(std::uint8_t* to, std::size_t n)>;

// The bytes of the PNG or JPEG file `path` of `size` bytes, read through `read` from
// its start (`size` is what the file reports, 0 when it does not know: the
// limit holds for the bytes actually read). Throws std::runtime_error
// "Bitmap::FromFile(): path: ..." when the size or the bytes read exceed the limit, the file does
// not start with the PNG or JPEG signature, a PNG chunk reaches past the end of the file (found
// before its data is read) or memory runs out. Anything else wrong is left to the decoder.
std::vector<std::uint8_t> ReadImageFileBytes(const std::string& path, std::uint64_t size,
                                             const BitmapLimits& limits, const FileReader& read);

// Throws the std::runtime_error of Bitmap::FromFile: "Bitmap::FromFile(): <path>: <what>".
[[noreturn]] void FailFromFile(const std::string& path, const std::string& what);

// The bytes of the regular image file at `path`: the platform's part, which opens
// the file, checks that it is a regular one and reads it through
// ReadImageFileBytes (PosixBitmapFiles.cpp on Linux, Win32BitmapFiles.cpp on Windows).
std::vector<std::uint8_t> ReadImageFile(const std::string& path, const BitmapLimits& limits);

} // namespace kivo::detail
