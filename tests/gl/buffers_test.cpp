// Buffer objects on a real context: contents, sizes at full width, names.
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "GLTest.hpp"
#include "RecordingTable.hpp"
#include "kivo/KIVO.hpp"

using kivo::GL;

namespace {

// GLTest's setup drains the error flag, so a glGetError check in these tests reports only what the
// test itself caused.
class Buffers : public kivo::testing::GLTest {};

TEST_F(Buffers, BufferDataAndBufferSubDataFillTheStorage) {
    const std::uint32_t buffer = GL::CreateBuffer();
    GL::BindBuffer(GL::ARRAY_BUFFER, buffer);
    const std::vector<float> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    GL::BufferData(GL::ARRAY_BUFFER, nine, GL::STATIC_DRAW);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // The byte size is worked out from the container: 9 floats of 4 bytes are 36.
    EXPECT_EQ(size, 36);

    // Four unsigned 16-bit values at byte offset 8.
    const std::array<std::uint16_t, 4> patch = {0x1111, 0x2222, 0x3333, 0x4444};
    // The offset counts bytes, not elements of either type. The patch is 4 x 2 = 8 bytes long, so
    // it replaces bytes 8 to 15, which are the third and fourth floats.
    GL::BufferSubData(GL::ARRAY_BUFFER, 8, patch);
    std::vector<float> expected = nine;
    std::memcpy(reinterpret_cast<char*>(expected.data()) + 8, patch.data(), 8);
    std::vector<float> back(9);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 36, back.data());
    // The comparison is of raw bytes, because the patched floats are only bit patterns made from
    // pairs of 16-bit values. It also shows that the floats on both sides of the patch were left
    // alone.
    EXPECT_EQ(std::memcmp(back.data(), expected.data(), 36), 0);

    // The address forms.
    const float two[2] = {-1.5f, 2.5f};
    // Here the caller gives the length as well: offset 28 is the eighth float (7 x 4), and 8 bytes
    // cover it and the ninth.
    GL::BufferSubData(GL::ARRAY_BUFFER, 28, 8, two);
    glGetBufferSubData(GL_ARRAY_BUFFER, 28, 8, back.data());
    EXPECT_EQ(back[0], -1.5f);
    EXPECT_EQ(back[1], 2.5f);
    // BufferData replaces the whole storage, so the size drops from 36 bytes to 8 rather than
    // keeping the old tail.
    GL::BufferData(GL::ARRAY_BUFFER, 8, two, GL::DYNAMIC_DRAW);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GL::DeleteBuffer(buffer);
    EXPECT_EQ(glIsBuffer(buffer), GL_FALSE);
}

TEST_F(Buffers, EmptyArrayGivesEmptyStorage) {
    GL::BindBuffer(GL::ARRAY_BUFFER, GL::CreateBuffer());
    GL::BufferData(GL::ARRAY_BUFFER, std::vector<float>{}, GL::STATIC_DRAW);
    // Starts at -1 so that a query that wrote nothing could not pass for a size of 0.
    GLint size = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Where addresses are 64 bits wide, sizes and offsets reach OpenGL unchanged;
// where they are 32 bits wide, those that do not fit are refused before any call.
constexpr bool kWideAddresses = sizeof(std::intptr_t) >= sizeof(std::int64_t);

// Expects std::length_error from `call`, naming the operation and `value`.
template <class F>
void ExpectRefused(F call, const std::string& operation, std::int64_t value) {
    // An exception of another type is not caught here and leaves the helper, so the test fails for
    // that too. Only std::length_error counts as a refusal.
    try {
        call();
        ADD_FAILURE() << operation << " accepted " << value;
    } catch (const std::length_error& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the operation's name.
        EXPECT_EQ(message.rfind(operation + "(): ", 0), 0u) << message;
        // The space before the number keeps it from matching the last digits of a longer one, or
        // the digits of a negative value when a positive one is expected.
        EXPECT_NE(message.find(" " + std::to_string(value) + " does not fit in 32 bits"),
                  std::string::npos)
            << message;
    }
}

// 2^31 + 16 bytes is either allocated as such or refused for lack of memory,
// never taken as a negative size (which a 32-bit narrowing would make of it);
// on 32-bit targets kivo refuses it.
TEST_F(Buffers, SizeAbove2To31ReachesOpenGLUnchanged) {
    GL::BindBuffer(GL::ARRAY_BUFFER, GL::CreateBuffer());
    // This is 2147483664. Cut to a signed 32-bit integer it would become -2147483632, which OpenGL
    // rejects with GL_INVALID_VALUE, an error the check below does not accept.
    const std::int64_t size = (std::int64_t{1} << 31) + 16;
    if (!kWideAddresses) {
        ExpectRefused([&] { GL::BufferData(GL::ARRAY_BUFFER, size, nullptr, GL::STREAM_DRAW); },
                      "GL::BufferData", size);
        GLint stored = -1;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &stored);
        EXPECT_EQ(stored, 0); // OpenGL was not called
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return;
    }
    GL::BufferData(GL::ARRAY_BUFFER, size, nullptr, GL::STREAM_DRAW);
    const GLenum error = glGetError();
    EXPECT_TRUE(error == GL_NO_ERROR || error == GL_OUT_OF_MEMORY) << std::hex << error;
    if (error == GL_NO_ERROR) {
        GLint64 stored = 0;
        // The 64-bit query is needed because the stored size does not fit the GLint that the plain
        // query writes.
        glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &stored);
        EXPECT_EQ(stored, size);
    }
    GL::BufferData(GL::ARRAY_BUFFER, 0, nullptr, GL::STREAM_DRAW); // release it again
}

TEST_F(Buffers, OffsetAbove2To31ReachesOpenGLUnchanged) {
    GL::BindBuffer(GL::ARRAY_BUFFER, GL::CreateBuffer());
    const std::array<std::uint8_t, 16> bytes{};
    GL::BufferData(GL::ARRAY_BUFFER, bytes, GL::STATIC_DRAW);
    // Narrowed to 32 bits, 2^32 + 0 would be offset 0 and succeed.
    const std::int64_t offset = std::int64_t{1} << 32;
    if (kWideAddresses) {
        GL::BufferSubData(GL::ARRAY_BUFFER, offset, bytes);
        // glGetError also clears the flag, so the second call below has to raise its own error.
        // The storage is 16 bytes long, so any offset that arrives as 2^32 lies outside it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
        GL::BufferSubData(GL::ARRAY_BUFFER, offset, 4, bytes.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    } else {
        ExpectRefused([&] { GL::BufferSubData(GL::ARRAY_BUFFER, offset, bytes); },
                      "GL::BufferSubData", offset);
        ExpectRefused([&] { GL::BufferSubData(GL::ARRAY_BUFFER, offset, 4, bytes.data()); },
                      "GL::BufferSubData", offset);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The same 16 bytes at offset 0 fill the storage exactly. Success here shows that the large
    // offset alone was the cause of the failures above.
    GL::BufferSubData(GL::ARRAY_BUFFER, 0, bytes);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Buffers, SingleNameConveniencesGiveFreshNamesAndBindNothing) {
    const std::uint32_t buffer = GL::CreateBuffer();
    const std::uint32_t framebuffer = GL::CreateFramebuffer();
    const std::uint32_t renderbuffer = GL::CreateRenderbuffer();
    EXPECT_NE(buffer, 0u);
    EXPECT_NE(framebuffer, 0u);
    EXPECT_NE(renderbuffer, 0u);
    // The first buffer still exists, so its name is in use and a second call has to give a
    // different one.
    EXPECT_NE(GL::CreateBuffer(), buffer);
    // The starting value of -1 is no valid binding, so a 0 read below was written by the query. A
    // 0 means that making the object left nothing bound to that target.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // The array starts as zeros, and 0 is not a name OpenGL hands out, so nonzero entries show
    // that all three were written.
    std::array<std::uint32_t, 3> names{};
    GL::GenFramebuffersEXT(3, names);
    EXPECT_TRUE(names[0] != 0 && names[1] != 0 && names[2] != 0);
    GL::GenRenderbuffers(2, std::span(names).first(2));
    EXPECT_TRUE(names[0] != 0 && names[1] != 0);

    GL::DeleteBuffer(0); // ignored
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

namespace {

// The exact values OpenGL receives, recorded: 2^32 + 16 would be 16 after a
// 32-bit narrowing. On 32-bit targets it is refused and nothing is called,
// while the widest values that fit still pass unchanged.
TEST(BufferArguments, SizesAndOffsetsArePassedAtFullWidthOrRefused) {
    // With the recorders in place no context is needed, and sizes above 4 GiB allocate nothing
    // because no call reaches a driver.
    kivo::testing::RecordingTable table;
    const std::int64_t big = (std::int64_t{1} << 32) + 16;
    const std::array<float, 3> data{};
    const auto address = reinterpret_cast<std::uintptr_t>(data.data());
    if (kWideAddresses) {
        GL::BufferData(GL::ARRAY_BUFFER, big, nullptr, GL::STATIC_DRAW);
        // The length is one more than the offset so that the two cannot be swapped unnoticed in
        // the recorded arguments.
        GL::BufferSubData(GL::ARRAY_BUFFER, big, big + 1, data.data());
        GL::BufferSubData(GL::ARRAY_BUFFER, big, data);
        ASSERT_EQ(table.Calls().size(), 3u);
        // The arguments are in glBufferData's order: target, size, data, usage. The null data
        // pointer is recorded as 0, and 0x100000010 is 2^32 + 16.
        EXPECT_EQ(table.Calls()[0].args,
                  (std::vector<std::uint64_t>{GL::ARRAY_BUFFER, 0x100000010, 0, GL::STATIC_DRAW}));
        EXPECT_EQ(table.Calls()[1].args, (std::vector<std::uint64_t>{GL::ARRAY_BUFFER, 0x100000010,
                                                                     0x100000011, address}));
        // The array form works out the length itself, 3 floats of 4 bytes giving 12, and passes on
        // the address of the array's own storage.
        EXPECT_EQ(table.Calls()[2].args,
                  (std::vector<std::uint64_t>{GL::ARRAY_BUFFER, 0x100000010, 12, address}));
    } else {
        ExpectRefused([&] { GL::BufferData(GL::ARRAY_BUFFER, big, nullptr, GL::STATIC_DRAW); },
                      "GL::BufferData", big);
        // The offset of 16 fits and only the length is too wide, so this shows that the length is
        // checked apart from the offset. The next case turns the two around.
        ExpectRefused([&] { GL::BufferSubData(GL::ARRAY_BUFFER, 16, big, data.data()); },
                      "GL::BufferSubData", big);
        ExpectRefused([&] { GL::BufferSubData(GL::ARRAY_BUFFER, big, 12, data.data()); },
                      "GL::BufferSubData", big);
        ExpectRefused([&] { GL::BufferSubData(GL::ARRAY_BUFFER, big, data); }, "GL::BufferSubData",
                      big);
        // The value -4294967312 lies below INT32_MIN, so the lower limit is tested as well as the
        // upper one.
        ExpectRefused([&] { GL::BufferData(GL::ARRAY_BUFFER, -big, nullptr, GL::STATIC_DRAW); },
                      "GL::BufferData", -big);
        EXPECT_TRUE(table.Calls().empty());
        GL::BufferData(GL::ARRAY_BUFFER, INT32_MAX, nullptr, GL::STATIC_DRAW);
        GL::BufferSubData(GL::ARRAY_BUFFER, INT32_MAX, INT32_MAX, data.data());
        ASSERT_EQ(table.Calls().size(), 2u);
        // Recorded as the pointer-sized values OpenGL receives.
        EXPECT_EQ(table.Calls()[0].args[1], 0x7FFFFFFFu);
        EXPECT_EQ(table.Calls()[1].args[1], 0x7FFFFFFFu);
        EXPECT_EQ(table.Calls()[1].args[2], 0x7FFFFFFFu);
    }
    // Clearing first leaves the next call as the only one recorded, whichever branch ran above.
    // The array form of BufferData is then checked at both address widths.
    table.Clear();
    GL::BufferData(GL::ELEMENT_ARRAY_BUFFER, data, GL::DYNAMIC_DRAW);
    ASSERT_EQ(table.Calls().size(), 1u);
    EXPECT_EQ(table.Calls().back().args, (std::vector<std::uint64_t>{GL::ELEMENT_ARRAY_BUFFER, 12,
                                                                     address, GL::DYNAMIC_DRAW}));
}

// The check itself, for both address widths on every target: a value that fits
// passes unchanged, one that does not is refused naming the operation and the value.
TEST(BufferArguments, AddressSizedValuesFitTheWidthOrAreRefused) {
    // The values sit on both sides of each 32-bit limit: INT32_MAX fits and one more does not,
    // INT32_MIN fits and one less does not. Both 64-bit extremes are there for the wide form.
    const std::int64_t cases[] = {0,
                                  -1,
                                  INT32_MAX,
                                  INT32_MIN,
                                  std::int64_t{INT32_MAX} + 1,
                                  std::int64_t{INT32_MIN} - 1,
                                  (std::int64_t{1} << 32) + 16,
                                  INT64_MAX,
                                  INT64_MIN};
    for (const std::int64_t value : cases) {
        // At 64 bits nothing can be out of range, so even INT64_MIN has to come back unchanged.
        EXPECT_EQ(kivo::detail::AddressSized<std::int64_t>("GL::BufferData", "size", value), value);
        // Negative values such as -1 count as fitting. The check is about width alone and does not
        // refuse a value for its sign.
        const bool fits = value >= INT32_MIN && value <= INT32_MAX;
        if (fits) {
            EXPECT_EQ(kivo::detail::AddressSized<std::int32_t>("GL::BufferData", "size", value),
                      value);
        } else {
            ExpectRefused(
                [&] { kivo::detail::AddressSized<std::int32_t>("GL::BufferData", "size", value); },
                "GL::BufferData", value);
        }
    }
}

// KIVO::CreateBuffer's 64-bit size reaches glBufferData whole (the described
// int32 form cannot say it), after a name and a bind.
TEST(BufferArguments, CreateBufferPassesA64BitSizeWhole) {
    kivo::testing::RecordingTable table;
    // The value is 3221225488, or 0xC0000010. It fits an unsigned 32-bit integer but not a signed
    // one, where it would turn into -1073741808, so it catches a narrowing that values above 2^32
    // would show differently.
    const std::int64_t big = (std::int64_t{3} << 30) + 16; // 3 GiB + 16
    if (!kWideAddresses) {
        ExpectRefused([&] { kivo::KIVO::CreateBuffer(GL::ARRAY_BUFFER, big, GL::STATIC_DRAW); },
                      "KIVO::CreateBuffer", big);
        ExpectRefused(
            [&] {
                // The unsigned spelling has to be refused in the same way, with the same number in
                // the message.
                kivo::KIVO::CreateBuffer(GL::ARRAY_BUFFER, static_cast<std::uint64_t>(big),
                                         GL::STATIC_DRAW);
            },
            "KIVO::CreateBuffer", big);
        EXPECT_TRUE(table.Calls().empty());
        return;
    }
    // The size is passed once signed and once unsigned, and both have to lead to the same calls.
    kivo::KIVO::CreateBuffer(GL::ARRAY_BUFFER, big, GL::STATIC_DRAW);
    kivo::KIVO::CreateBuffer(GL::ARRAY_BUFFER, static_cast<std::uint64_t>(big), GL::STATIC_DRAW);
    // Each CreateBuffer makes three calls: generate a name, bind it, set the size. Two of them
    // give six.
    ASSERT_EQ(table.Calls().size(), 6u);
    // Index 0 starts the first group of three and index 3 the second. The order within a group
    // matters, since glBufferData acts on whatever buffer is bound at that moment.
    for (const std::size_t at : {std::size_t{0}, std::size_t{3}}) {
        EXPECT_EQ(table.Calls()[at].function, "glGenBuffers");
        EXPECT_EQ(table.Calls()[at + 1].function, "glBindBuffer");
        EXPECT_EQ(table.Calls()[at + 2].function, "glBufferData");
        EXPECT_EQ(table.Calls()[at + 2].args,
                  (std::vector<std::uint64_t>{GL::ARRAY_BUFFER, 0xC0000010, 0, GL::STATIC_DRAW}));
    }
}

} // namespace
