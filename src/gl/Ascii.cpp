#include "gl/Ascii.hpp"

#include <cstdint>

namespace kivo::detail {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence of two or more bytes that starts
// at text[i], or 0 when none starts there.
std::size_t MultiByteLength(std::string_view text, std::size_t i) noexcept {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = at(0);
    const std::size_t left = text.size() - i;
    // The second byte's range narrows for some lead bytes: no overlong forms,
    // no surrogates, nothing above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (!IsContinuation(at(k))) {
            return 0;
        }
    }
    return length;
}

// Calls emit(byte) once for each byte of the ASCII form of `text`.
template <class Emit>
void Convert(std::string_view text, Emit emit) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            emit(static_cast<char>(byte));
            ++i;
            continue;
        }
        const std::size_t length = MultiByteLength(text, i);
        emit('?');
        i += length == 0 ? 1 : length;
    }
}

} // namespace

std::size_t AsciiLength(std::string_view text) noexcept {
    std::size_t length = 0;
    Convert(text, [&](char) { ++length; });
    return length;
}

char* ToAscii(std::string_view text, char* out) noexcept {
    Convert(text, [&](char c) { *out++ = c; });
    return out;
}

std::string ToAscii(std::string_view text) {
    std::string ascii(AsciiLength(text), '\0');
    ToAscii(text, ascii.data());
    return ascii;
}

void DecodeAscii(std::span<char> bytes) noexcept {
    for (char& c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            c = '?';
        }
    }
}

} // namespace kivo::detail
