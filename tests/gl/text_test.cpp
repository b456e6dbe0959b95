// The text operations against fake entry points that capture exactly what
// OpenGL would receive (bytes behind pointers that do not outlive the call)
// and report what a driver might: no context needed.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingTable.hpp"
#include "kivo/GL.hpp"
#include "support/AddressSpace.hpp"

using kivo::GL;
using kivo::testing::RecordingTable;

namespace {

// ---- Name lookups ---------------------------------------------------------------

std::string gName;        // the bytes up to and including the zero byte
const char* gNamePointer; // the address OpenGL received

// Copies one byte more than strlen() counts, so gName shows the terminator as well. The 7 is an
// arbitrary location that lets the tests see the return value come back unchanged.
std::int32_t KIVO_APIENTRY CaptureName(std::uint32_t, const char* name) {
    gNamePointer = name;
    gName.assign(name, std::strlen(name) + 1);
    return 7;
}

// Both lookups point at the same capture function, and each call overwrites gName, so a test has
// to check the name after one call and before the next.
class NameLookup : public ::testing::Test {
protected:
    void SetUp() override {
        GL::glGetUniformLocation = &CaptureName;
        GL::glGetAttribLocation = &CaptureName;
    }
    RecordingTable table; // restores the fields afterwards
};

// Each character outside ASCII becomes one question mark, however many UTF-8 bytes it takes: the
// two bytes C3 A9 give a single one, so the third name is 8 characters and a terminator, 9 bytes
// in all. The 300-character name shows that long text is not cut.
TEST_F(NameLookup, TextBecomesZeroTerminatedAscii) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"mvp", std::string("\x6D\x76\x70\x00", 4)},
        {"", std::string(1, '\0')},
        {"pos_caf\xC3\xA9", std::string("pos_caf?\0", 9)},
        {std::string("a\0b", 3), std::string("a\0", 2)}, // U+0000 ends the name
        {std::string(300, 'n'), std::string(300, 'n') + '\0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GL::GetUniformLocation(1, c.text), 7);
        EXPECT_EQ(gName, c.bytes);
        EXPECT_EQ(GL::GetAttribLocation(1, c.text), 7);
        EXPECT_EQ(gName, c.bytes);
    }
}

// The pointer must be the caller's own, which rules out a copy. The capture stops at the first
// zero, so the x after it is not part of the name.
TEST_F(NameLookup, BytesArePassedInPlace) {
    const std::vector<std::uint8_t> name = {'u', 'v', 0, 'x'};
    EXPECT_EQ(GL::GetUniformLocation(1, name), 7);
    EXPECT_EQ(gNamePointer, reinterpret_cast<const char*>(name.data()));
    EXPECT_EQ(gName, std::string("uv\0", 3));
    const std::uint8_t last[] = {'a', 0};
    EXPECT_EQ(GL::GetAttribLocation(1, last), 7);
    EXPECT_EQ(gNamePointer, reinterpret_cast<const char*>(last));
}

TEST_F(NameLookup, BytesWithoutAZeroByteAreRefusedBeforeTheCall) {
    // Cleared because the variable is global and may still hold an address from an earlier test.
    // It must still be null at the end, which shows that neither lookup reached OpenGL.
    gNamePointer = nullptr;
    const std::vector<std::uint8_t> unterminated = {'m', 'v', 'p'};
    const std::vector<std::uint8_t> empty;
    for (const auto* name : {&unterminated, &empty}) {
        try {
            GL::GetUniformLocation(1, *name);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(),
                         "GL::GetUniformLocation(): the name holds no zero byte to end it");
        }
        EXPECT_THROW(GL::GetAttribLocation(1, *name), std::invalid_argument);
    }
    EXPECT_EQ(gNamePointer, nullptr);
}

// ---- Shader sources ---------------------------------------------------------------

struct Source {
    // The -1 values mark a capture that has not been filled, as a real call passes a count of 1
    // and a length of 0 or more here.
    std::int32_t count = -1;
    const char* pointer = nullptr;
    std::int32_t length = -1;
    std::string bytes;
} gSource;

// Builds the string from the given length instead of searching for a terminator, so zero bytes
// inside the source survive. It reads entry 0 only, which is why the tests also check that the
// count is 1.
void KIVO_APIENTRY CaptureSource(std::uint32_t, std::int32_t count, const char* const* strings,
                                 const std::int32_t* lengths) {
    gSource = {count, strings[0], lengths[0], std::string(strings[0], lengths[0])};
}

// Keeps the count and the first length only (the text may be too large to copy).
void KIVO_APIENTRY CaptureCountAndLength(std::uint32_t, std::int32_t count, const char* const*,
                                         const std::int32_t* lengths) {
    gSource.count = count, gSource.length = lengths[0];
}

// gSource is global, so SetUp() puts it back to its -1 defaults; otherwise a test that expects no
// call could see the capture of an earlier one.
class ShaderSourceCall : public ::testing::Test {
protected:
    void SetUp() override {
        gSource = {};
        GL::glShaderSource = &CaptureSource;
    }
    RecordingTable table;
};

TEST_F(ShaderSourceCall, TextIsOneAsciiSourceOfItsExactLength) {
    const std::string hundred(100, 'x');
    GL::ShaderSource(1, hundred);
    EXPECT_EQ(gSource.count, 1);
    EXPECT_EQ(gSource.length, 100);
    EXPECT_EQ(gSource.bytes, hundred);

    // Nine bytes go in and seven come out, as each two-byte character shrinks to one question
    // mark. The length has to be that of the converted text, not of the input.
    GL::ShaderSource(1, "// \xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(gSource.bytes, "// ?t?\n");
    EXPECT_EQ(gSource.length, 7);
}

TEST_F(ShaderSourceCall, EmptySourceIsOneStringOfLengthZero) {
    GL::ShaderSource(1, "");
    EXPECT_EQ(gSource.count, 1);
    EXPECT_EQ(gSource.length, 0);
    EXPECT_NE(gSource.pointer, nullptr);
    // A default-constructed span has a null data pointer, yet OpenGL must still receive a usable
    // one with length 0.
    GL::ShaderSource(1, std::span<const std::uint8_t>{});
    EXPECT_EQ(gSource.length, 0);
    EXPECT_NE(gSource.pointer, nullptr);
}

TEST_F(ShaderSourceCall, BytesArePassedInPlaceWithZeroBytesInside) {
    // The length of 3 travels beside the pointer, so the zero in the middle does not end the
    // source as it would end a name.
    const std::vector<std::uint8_t> source = {'a', 0, 'b'};
    GL::ShaderSource(1, source);
    EXPECT_EQ(gSource.pointer, reinterpret_cast<const char*>(source.data()));
    EXPECT_EQ(gSource.length, 3);
    EXPECT_EQ(gSource.bytes, std::string("a\0b", 3));
}

TEST_F(ShaderSourceCall, SourceLongerThanASignedLengthIsRefused) {
    // Address space only: the pages are never touched.
    const std::size_t size = std::size_t{1} << 31;
    void* pages = kivo::testing::ReserveAddressSpace(size);
    // Running out of addresses is accepted only where pointers are narrower than 8 bytes;
    // elsewhere a null result fails the assertion below.
    if (pages == nullptr && sizeof(void*) < 8) {
        GTEST_SKIP() << "this 32-bit process has no free 2 GiB range of addresses for the text";
    }
    ASSERT_NE(pages, nullptr);
    const std::span<const std::uint8_t> huge(static_cast<const std::uint8_t*>(pages), size);
    // The size is 2147483648, one more than a signed 32-bit length can hold. One byte less, tried
    // further down, is the largest length that must be accepted.
    EXPECT_THROW(GL::ShaderSource(1, huge), std::length_error);
    EXPECT_EQ(gSource.count, -1); // not called
    // CaptureSource would copy the text and so read the reserved pages, so the variant that
    // ignores the text takes over before the accepted call.
    GL::glShaderSource = &CaptureCountAndLength;
    GL::ShaderSource(1, huge.first(size - 1));
    EXPECT_EQ(gSource.length, INT32_MAX);
    kivo::testing::ReleaseAddressSpace(pages, size);
}

// ---- Info logs ----------------------------------------------------------------------

struct FakeLog {
    // When false, FakeShaderiv writes nothing, and the caller is left with whatever it had put in
    // its variable.
    bool reportLength = true;
    std::int32_t length = 0;  // what INFO_LOG_LENGTH reports
    std::string bytes;        // what the driver writes (at most the buffer size)
    std::int32_t written = 0; // the count it reports
    int logCalls = 0;
    std::int32_t bufferSize = 0;
} gLog;

void KIVO_APIENTRY FakeShaderiv(std::uint32_t, std::uint32_t pname, std::int32_t* params) {
    if (pname == GL::INFO_LOG_LENGTH && gLog.reportLength) {
        *params = gLog.length;
    }
}

// The copy is limited by both the prepared bytes and the buffer size, so it stays inside the
// buffer even when the reported count is far too large. The count is passed on as it is, since
// wrong counts are what the tests want to try.
void KIVO_APIENTRY FakeInfoLog(std::uint32_t, std::int32_t bufSize, std::int32_t* length,
                               char* log) {
    ++gLog.logCalls;
    gLog.bufferSize = bufSize;
    std::memcpy(log, gLog.bytes.data(), std::min<std::size_t>(gLog.bytes.size(), bufSize));
    *length = gLog.written;
}

// The remaining fields keep their defaults: the length is reported, and the call counter and
// buffer size start at 0.
FakeLog Log(std::int32_t length, std::string bytes = {}, std::int32_t written = 0) {
    FakeLog log;
    log.length = length;
    log.bytes = std::move(bytes);
    log.written = written;
    return log;
}

// SetUp() leaves gLog alone, so each test assigns it before calling the wrapper.
class InfoLog : public ::testing::Test {
protected:
    void SetUp() override {
        GL::glGetShaderiv = &FakeShaderiv;
        GL::glGetShaderInfoLog = &FakeInfoLog;
    }
    RecordingTable table;
};

// The text ends at whichever comes first: the reported count, the end of the buffer or a zero
// byte. With length 50, count 40 and only two bytes written, the result is still two characters,
// so the rest of the buffer has to read as zero. A length of 0 or less means the log is not
// requested at all.
TEST_F(InfoLog, DecodesWhatTheDriverWroteWhateverItReports) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        FakeLog log;
        std::string text;
        bool logCalled;
    } cases[] = {
        {"length 0", Log(0), "", false},
        {"negative length", Log(-5), "", false},
        {"length 1: only the terminator", Log(1, "\0"s, 0), "", true},
        {"24 characters of 25", Log(25, std::string(24, 'e') + '\0', 24), std::string(24, 'e'),
         true},
        {"length larger than what is written", Log(25, "abc\0"s, 3), "abc", true},
        {"written count above the length", Log(5, "abcd\0"s, 1000), "abcd", true},
        {"written count counting the terminator", Log(4, "abc\0"s, 4), "abc", true},
        {"written count past the bytes written", Log(50, "ab", 40), "ab", true},
        {"negative written count", Log(5, "abcd\0"s, -3), "", true},
        {"full buffer without terminator", Log(3, "xyz", 3), "xyz", true},
        {"bytes above 0x7F", Log(5, "caf\xE9\0"s, 4), "caf?", true},
    };
    for (const auto& c : cases) {
        // Copying the case over gLog also returns logCalls to 0, so the count below belongs to
        // this case alone.
        gLog = c.log;
        EXPECT_EQ(GL::GetShaderInfoLog(1), c.text) << c.what;
        EXPECT_EQ(gLog.logCalls, c.logCalled ? 1 : 0) << c.what;
        if (c.logCalled) {
            EXPECT_EQ(gLog.bufferSize, c.log.length) << c.what;
        }
    }
}

TEST_F(InfoLog, LengthLeftUnsetMeansNoLog) {
    gLog = Log(9, "abc\0", 3);
    gLog.reportLength = false;
    EXPECT_EQ(GL::GetShaderInfoLog(1), "");
    EXPECT_EQ(gLog.logCalls, 0);
}

// The reported length is cut to 1048576 bytes before the buffer is made. The count is just as
// large, and the zero byte after the third character still ends the text.
TEST_F(InfoLog, AnAbsurdLengthGetsABoundedBuffer) {
    gLog = Log(INT32_MAX, std::string("log\0", 4), INT32_MAX);
    EXPECT_EQ(GL::GetShaderInfoLog(1), "log");
    EXPECT_EQ(gLog.bufferSize, 1 << 20);
}

} // namespace
