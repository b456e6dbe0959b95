// A walk over the chunk structure of PNG bytes, made before libpng decodes them.
//
// libpng allocates a chunk's declared length before it reads the chunk, so a
// few bytes that claim a 2 GiB chunk cost a 2 GiB allocation before the
// truncation shows. Checking that every chunk lies inside the input, and that
// the input reaches IEND, refuses such input (and any other truncated file)
// up front with a precise message.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kivo::detail {

// Empty when `bytes` do not start with the PNG signature (libpng reports that
// itself) or when every chunk after it is whole, up to and including IEND;
// otherwise a sentence naming the first chunk that does not fit.
std::string PngStructureProblem(std::span<const std::uint8_t> bytes);

} // namespace kivo::detail
