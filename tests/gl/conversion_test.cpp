// Element arrays and text: addresses, type codes, byte sizes, the array concept
// and the ASCII conversion both ways. No context needed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "gl/Ascii.hpp"
#include "kivo/GL.hpp"

using kivo::GL;

namespace {

// ---- The element-array concept --------------------------------------------------

struct Vertex {
    // Three floats without padding make 12 bytes, the size the offset and byte-size tests below
    // count with.
    float x, y, z;
};
// A distinct type although it is stored as a uint8_t, so GetType must not report it as
// UNSIGNED_BYTE.
enum class Colour : std::uint8_t { Red };

static_assert(kivo::ElementArray<std::vector<float>>);
static_assert(kivo::ElementArray<std::array<double, 3>>);
static_assert(kivo::ElementArray<float (&)[4]>);
// The elements need not be numbers: a struct is accepted here, and only its type code is missing
// (see the GetType test).
static_assert(kivo::ElementArray<std::span<const Vertex>>);
// A list's elements are not contiguous, so there is no single address to hand to OpenGL; the bare
// pointer below has an address but no length.
static_assert(!kivo::ElementArray<std::list<float>>);
static_assert(!kivo::ElementArray<float*>);

// Where OpenGL writes, the array must be writable; reading takes const arrays too.
static_assert(kivo::WritableElementArrayOf<std::vector<std::int32_t>&, std::int32_t>);
static_assert(kivo::WritableElementArrayOf<std::span<std::int32_t>, std::int32_t>);
static_assert(!kivo::WritableElementArrayOf<const std::vector<std::int32_t>&, std::int32_t>);
// What counts is whether the elements can be written: the span object itself is not const here,
// yet its elements are.
static_assert(!kivo::WritableElementArrayOf<std::span<const std::int32_t>, std::int32_t>);
static_assert(kivo::ElementArrayOf<std::span<const float>, float>);
static_assert(!kivo::ElementArrayOf<std::vector<double>, float>);

// Inside the requires-expression the parameter is an lvalue even when A is not a reference, so
// this probes element type and constness, not the refusal of temporaries. A call that does not fit
// makes the concept false instead of breaking the build.
template <class A>
concept GetFloatvTakes = requires(A a) {
    GL::GetFloatv(0u, a);
};
template <class A>
concept Uniform3fvTakes = requires(A a) {
    GL::Uniform3fv(0, 1, a);
};
static_assert(GetFloatvTakes<std::vector<float>&>);
static_assert(GetFloatvTakes<std::span<float>>);
static_assert(!GetFloatvTakes<const std::vector<float>&>);
static_assert(!GetFloatvTakes<std::vector<double>&>);
static_assert(Uniform3fvTakes<const std::vector<float>&>);
static_assert(Uniform3fvTakes<const float*>); // the address form
static_assert(!Uniform3fvTakes<std::vector<double>>);

// ---- GetType ----------------------------------------------------------------------

TEST(Conversion, GetTypeMatchesTheExactElementType) {
    // The expected codes are written as numbers, so that a wrong constant in GL could not hide a
    // wrong result here.
    EXPECT_EQ(GL::GetType(std::vector<std::uint8_t>{}), 0x1401u);
    EXPECT_EQ(GL::GetType(std::vector<std::uint16_t>{}), 0x1403u);
    EXPECT_EQ(GL::GetType(std::vector<std::uint32_t>{}), 0x1405u);
    EXPECT_EQ(GL::GetType(std::vector<std::int8_t>{}), 0x1400u);
    EXPECT_EQ(GL::GetType(std::vector<std::int16_t>{}), 0x1402u);
    EXPECT_EQ(GL::GetType(std::vector<std::int32_t>{}), 0x1404u);
    EXPECT_EQ(GL::GetType(std::vector<float>{}), 0x1406u);
    EXPECT_EQ(GL::GetType(std::vector<double>{}), 0x140Au);
    // The const of the element type is ignored: const float gives the same code as float.
    EXPECT_EQ(GL::GetType(std::span<const float>{}), GL::FLOAT);

    // Zero stands for an element type without a code. The match is by exact type, not by size or
    // representation, so 64-bit integers, bool, plain char, enums and structs all end up here.
    EXPECT_EQ(GL::GetType(std::vector<std::int64_t>{}), 0u);
    EXPECT_EQ(GL::GetType(std::vector<std::uint64_t>{}), 0u);
    EXPECT_EQ(GL::GetType(std::array<bool, 2>{}), 0u);
    EXPECT_EQ(GL::GetType(std::vector<char>{}), 0u); // char is neither signed nor unsigned char
    EXPECT_EQ(GL::GetType(std::vector<Colour>{}), 0u);
    EXPECT_EQ(GL::GetType(std::vector<Vertex>{}), 0u);
    static_assert(GL::GetType(std::array<float, 1>{}) == GL::FLOAT);
}

// ---- Ptr and the byte size --------------------------------------------------------

TEST(Conversion, PtrIsTheFirstElementMovedByWholeElements) {
    std::vector<float> floats(8);
    std::array<double, 8> doubles{};
    Vertex vertices[4]{};
    // Addresses are compared as integers, because a void pointer allows no arithmetic and some
    // offsets below lie outside the array.
    const auto base = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };

    EXPECT_EQ(GL::Ptr(floats), floats.data());
    // The offset counts elements, not bytes: 3 floats are 12 bytes, and 3 doubles in the next line
    // are 24.
    EXPECT_EQ(base(GL::Ptr(floats, 3)), base(floats.data()) + 12);
    EXPECT_EQ(base(GL::Ptr(doubles, 3)), base(doubles.data()) + 24);
    EXPECT_EQ(GL::Ptr(floats, 0), GL::Ptr(floats));
    EXPECT_EQ(base(GL::Ptr(vertices, 1)), base(vertices) + sizeof(Vertex));
    // A negative offset moves back by whole elements too, here by 4 bytes; the result is only an
    // address and is not read.
    EXPECT_EQ(base(GL::Ptr(floats, -1)), base(floats.data()) - 4);
    // Not compared with the length.
    EXPECT_EQ(base(GL::Ptr(floats, 100)), base(floats.data()) + 400);

    // Writable arrays give a writable address, const ones a const address.
    static_assert(std::is_same_v<decltype(GL::Ptr(floats)), void*>);
    static_assert(std::is_same_v<decltype(GL::Ptr(std::as_const(floats))), const void*>);
}

TEST(Conversion, PtrOfAnEmptyArrayIsNull) {
    std::vector<float> empty;
    // With capacity reserved, data() is normally not null, so the null expected below has to come
    // from the array's length and not from its pointer.
    empty.reserve(4); // storage exists, but no element
    EXPECT_EQ(GL::Ptr(empty), nullptr);
    EXPECT_EQ(GL::Ptr(empty, 3), nullptr);
    EXPECT_EQ(GL::Ptr(std::array<int, 0>{}), nullptr);
    float one[1] = {};
    // This span has a real address but length 0; the result is still null and the offset of 5 is
    // not added to it.
    EXPECT_EQ(GL::Ptr(std::span<float>(one, 0), 5), nullptr);
}

TEST(Conversion, ByteSizeIsElementSizeTimesCount) {
    // 10 elements of 2 bytes make 20; 3 vertices of 12 bytes make 36 in the next line.
    EXPECT_EQ(kivo::detail::ByteSize(std::vector<std::uint16_t>(10)), 20);
    EXPECT_EQ(kivo::detail::ByteSize(std::vector<Vertex>(3)), 36);
    EXPECT_EQ(kivo::detail::ByteSize(std::vector<double>{}), 0);
    // The size is signed and as wide as a pointer, like OpenGL's GLsizeiptr.
    static_assert(
        std::is_same_v<decltype(kivo::detail::ByteSize(std::vector<float>{})), std::intptr_t>);
}

// ---- ASCII conversion ---------------------------------------------------------------

struct AsciiCase {
    // Printed when the case fails, since the byte strings themselves are hard to read in a log.
    const char* what;
    std::string utf8;
    std::string ascii;
};

const AsciiCase kAsciiCases[] = {
    {"empty", "", ""},
    {"ASCII unchanged", "mvp uPos_1 ~!", "mvp uPos_1 ~!"},
    {"U+0000 stays a zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"U+007F is ASCII", "\x7F", "\x7F"},
    {"U+0080, two bytes", "\xC2\x80", "?"},
    {"accented letter", "caf\xC3\xA9", "caf?"},
    {"three-byte code point",
     "\xE2\x82\xAC"
     "5",
     "?5"},
    {"four-byte code point", "\xF0\x9F\x98\x80!", "?!"},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", "?"},
    {"stray continuation bytes",
     "\x80\xBF"
     "a",
     "??a"},
    {"truncated three-byte sequence",
     "\xE2\x82"
     "A",
     "??A"},
    {"sequence cut by the end", "a\xF0\x9F\x98", "a???"},
    {"overlong two-byte form", "\xC0\xAF", "??"},
    {"overlong three-byte form", "\xE0\x80\xAF", "???"},
    {"surrogate", "\xED\xA0\x80", "???"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
    {"invalid lead bytes", "\xF5\xFF\xFE", "???"},
    {"valid after invalid", "\xC3\xC3\xA9", "??"},
};

TEST(Conversion, TextToAscii) {
    for (const AsciiCase& c : kAsciiCases) {
        EXPECT_EQ(kivo::detail::ToAscii(c.utf8), c.ascii) << c.what;
        // The length is computed by a separate function, which must agree with the converted text
        // for malformed input too.
        EXPECT_EQ(kivo::detail::AsciiLength(c.utf8), c.ascii.size()) << c.what;
    }
}

// This direction works in place and byte by byte: E9, 80 and FF become one question mark each,
// while 7F and the zero byte stay, so the length remains 8.
TEST(Conversion, AsciiDecodingTurnsHighBytesIntoQuestionMarks) {
    std::string bytes = "ok \xE9\x80\xFF\x7F";
    // Added separately because construction from a literal stops at the first zero byte.
    bytes.push_back('\0');
    kivo::detail::DecodeAscii(bytes);
    EXPECT_EQ(bytes, std::string("ok ???\x7F\0", 8));
}

} // namespace
