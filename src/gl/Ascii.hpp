// Text to ASCII and back.
//
// Text is UTF-8. Each code point U+0000..U+007F becomes the byte of the same
// value, each code point above it one '?', and each byte that does not belong
// to a well-formed sequence (a stray continuation byte, a truncated, overlong
// or surrogate sequence, a lead byte above U+10FFFF) one '?' as well. Decoding
// turns each byte above 0x7F into '?'.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kivo::detail {

// The number of bytes the ASCII form of `text` has.
std::size_t AsciiLength(std::string_view text) noexcept;

// Writes the ASCII form of `text` (AsciiLength(text) bytes) to `out`; returns
// the end of what was written. No terminator is added.
char* ToAscii(std::string_view text, char* out) noexcept;

// The ASCII form of `text` as a new string.
std::string ToAscii(std::string_view text);

// Decodes ASCII bytes in place: each byte above 0x7F becomes '?'.
void DecodeAscii(std::span<char> bytes) noexcept;

} // namespace kivo::detail
