// Text to ASCII: every output byte is below 0x80, ASCII input comes back
// unchanged, and each well-formed code point gives exactly one byte ('?' for
// one above U+007F) while each byte outside a well-formed sequence gives one
// '?'. Checked against a decoder written independently of the library's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gl/Ascii.hpp"

namespace {

// The code point of the well-formed sequence at text[i] and its length, or
// length 0. Decodes by bit pattern first and rejects what is not allowed after.
std::size_t Decode(std::string_view text, std::size_t i, std::uint32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(k) & 0x3F);
    }
    static const std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string ascii = kivo::detail::ToAscii(text);
    Check(ascii.size() == kivo::detail::AsciiLength(text));

    bool allAscii = true;
    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = Decode(text, i, code);
        if (length == 0) {
            expected.push_back('?');
            allAscii = false;
            ++i;
        } else {
            expected.push_back(code < 0x80 ? static_cast<char>(code) : '?');
            allAscii = allAscii && code < 0x80;
            i += length;
        }
    }
    Check(ascii == expected);
    for (const char c : ascii) {
        Check(static_cast<unsigned char>(c) < 0x80);
    }
    if (allAscii) {
        Check(ascii == text);
    }
    return 0;
}
