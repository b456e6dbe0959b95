// Arrays shorter than what OpenGL reads or writes, negative counts and sizes
// that overflow are refused before any call. Each refusal is exercised with
// the needed length minus one, zero and the exact length, which passes.
// Extension operations run against a recording table (no call may reach it);
// core operations run on a real context, whose state shows that the refused
// call did not happen.
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GLTest.hpp"
#include "RecordingTable.hpp"

using kivo::GL;
using kivo::testing::RecordingTable;

namespace {

// The lengths every refusal is tried with: needed - 1 and 0 fail, needed passes.
std::vector<std::size_t> Lengths(std::size_t needed) {
    // The exact length comes last, so the short ones run while the state is still untouched:
    // needed 6 gives 5, 0, 6. For needed 1 the list stays 0, 1, because needed - 1 is the zero
    // already in it.
    std::vector<std::size_t> lengths = {0, needed};
    if (needed > 1) {
        lengths.insert(lengths.begin(), needed - 1);
    }
    return lengths;
}

// The tests compare the whole text, so a change to the library's wording has to be made here too.
// With 5 floats for two vec3 it reads "GL::Uniform3fv(): the array holds 5 elements, 6 needed".
std::string TooShort(const std::string& operation, std::size_t given, std::size_t needed) {
    return operation + "(): the array holds " + std::to_string(given) + " elements, " +
           std::to_string(needed) + " needed";
}

// ---- Extension operations, recorded -------------------------------------------------

struct ExtensionCase {
    std::string operation; // "GL::Uniform3fv"
    std::string function;  // the entry it calls when the array is long enough
    // Counted in array elements, not bytes.
    std::size_t needed;
    // Builds an array of the given length and passes it to the operation.
    std::function<void(std::size_t length)> call;
};

std::vector<ExtensionCase> ExtensionCases() {
    // Turns an operation on an array into a function of a length. The vector is const because
    // uniform data is only read, so this also shows that the operations accept read-only arrays.
    const auto floats = [](auto op) {
        return [op](std::size_t n) {
            const std::vector<float> v(n);
            op(v);
        };
    };
    // Not const, unlike the floats: these operations write their results into the array.
    const auto ints = [](auto op) {
        return [op](std::size_t n) {
            std::vector<std::int32_t> v(n);
            op(v);
        };
    };
    const auto names = [](auto op) {
        return [op](std::size_t n) {
            std::vector<std::uint32_t> v(n);
            op(v);
        };
    };
    // Uniforms need count times components: 2 vec3 are 6 floats, 2 mat4 are 32. Queries need as
    // many values as the parameter has: 1 for a status, 3 for the work group size, and 16 for a
    // name the library does not list.
    return {
        {"GL::Uniform3fv", "glUniform3fv", 6, floats([](auto& v) { GL::Uniform3fv(0, 2, v); })},
        {"GL::Uniform4fv", "glUniform4fv", 8, floats([](auto& v) { GL::Uniform4fv(0, 2, v); })},
        {"GL::UniformMatrix4fv", "glUniformMatrix4fv", 32,
         floats([](auto& v) { GL::UniformMatrix4fv(0, 2, 0, v); })},
        {"GL::UniformMatrix4fv", "glUniformMatrix4fv", 16,
         floats([](auto& v) { GL::UniformMatrix4fv(0, 1, 1, std::span<const float>(v)); })},
        {"GL::GenFramebuffersEXT", "glGenFramebuffersEXT", 3,
         names([](auto& v) { GL::GenFramebuffersEXT(3, v); })},
        {"GL::GenRenderbuffers", "glGenRenderbuffers", 3,
         names([](auto& v) { GL::GenRenderbuffers(3, v); })},
        {"GL::GetShaderiv", "glGetShaderiv", 1,
         ints([](auto& v) { GL::GetShaderiv(1, GL::COMPILE_STATUS, v); })},
        {"GL::GetShaderiv", "glGetShaderiv", 16,
         ints([](auto& v) { GL::GetShaderiv(1, 0x1234, v); })}, // not a listed name
        {"GL::GetProgramiv", "glGetProgramiv", 1,
         ints([](auto& v) { GL::GetProgramiv(1, GL_LINK_STATUS, v); })},
        {"GL::GetProgramiv", "glGetProgramiv", 3,
         ints([](auto& v) { GL::GetProgramiv(1, GL_COMPUTE_WORK_GROUP_SIZE, v); })},
        {"GL::GetProgramiv", "glGetProgramiv", 16,
         ints([](auto& v) { GL::GetProgramiv(1, 0x1234, v); })},
    };
}

TEST(Refusals, ShortArraysNeverReachTheTable) {
    for (const ExtensionCase& c : ExtensionCases()) {
        for (const std::size_t length : Lengths(c.needed)) {
            // A table for each length, so that the calls counted below belong to this length
            // alone.
            RecordingTable table;
            if (length < c.needed) {
                try {
                    c.call(length);
                    // This failure does not end the test, so the remaining lengths and operations
                    // still run. An exception of another type is not caught here and fails the
                    // whole test.
                    ADD_FAILURE() << c.operation << " accepted " << length;
                } catch (const std::length_error& e) {
                    EXPECT_EQ(e.what(), TooShort(c.operation, length, c.needed));
                }
                EXPECT_TRUE(table.Calls().empty()) << c.operation;
            } else {
                EXPECT_NO_THROW(c.call(length)) << c.operation;
                // Has to be an ASSERT: the next line reads element 0, which does not exist when
                // nothing was recorded.
                ASSERT_EQ(table.Calls().size(), 1u) << c.operation;
                EXPECT_EQ(table.Calls()[0].function, c.function);
            }
        }
    }
}

// Compares recorded addresses with data() of the caller's vectors, so an operation that handed
// OpenGL a temporary copy would fail even if the values were equal.
TEST(Refusals, TheArrayIsPassedInPlace) {
    RecordingTable table;
    std::vector<std::uint32_t> names(4);
    GL::GenRenderbuffers(4, names);
    const std::vector<float> floats(6);
    GL::Uniform3fv(3, 2, floats);
    ASSERT_EQ(table.Calls().size(), 2u);
    // The arguments are recorded in parameter order as 64-bit integers, pointers included: count
    // 4, then the address of names.
    EXPECT_EQ(table.Calls()[0].args,
              (std::vector<std::uint64_t>{4, reinterpret_cast<std::uintptr_t>(names.data())}));
    EXPECT_EQ(table.Calls()[1].args,
              (std::vector<std::uint64_t>{3, 2, reinterpret_cast<std::uintptr_t>(floats.data())}));
}

// A Matrix4x4 supplies 16 floats whatever the count says, so count 2, which needs 32, must be
// refused instead of reading past the matrix.
TEST(Refusals, Matrix4x4HoldsOneMatrix) {
    RecordingTable table;
    const kivo::Matrix4x4 m{};
    try {
        GL::UniformMatrix4fv(0, 2, 0, m);
        ADD_FAILURE() << "count 2 accepted";
    } catch (const std::length_error& e) {
        EXPECT_EQ(e.what(), TooShort("GL::UniformMatrix4fv", 16, 32));
    }
    EXPECT_TRUE(table.Calls().empty());
    GL::UniformMatrix4fv(0, 1, 0, m);
    // Count 0 needs no elements, so it is not refused and is still forwarded; that makes two
    // recorded calls.
    GL::UniformMatrix4fv(0, 0, 0, m);
    EXPECT_EQ(table.Calls().size(), 2u);
}

TEST(Refusals, NegativeCountsNeverReachTheTable) {
    // Both arrays have room to spare, so the sign of the count is the only reason to refuse. A
    // std::length_error would not match the handler below and would fail the test.
    const std::vector<float> floats(64);
    std::vector<std::uint32_t> names(4);
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"GL::Uniform3fv", [&] { GL::Uniform3fv(0, -1, floats); }},
        {"GL::Uniform4fv", [&] { GL::Uniform4fv(0, -1, floats); }},
        {"GL::UniformMatrix4fv", [&] { GL::UniformMatrix4fv(0, -1, 0, floats); }},
        {"GL::UniformMatrix4fv", [&] { GL::UniformMatrix4fv(0, -1, 0, kivo::Matrix4x4{}); }},
        {"GL::GenFramebuffersEXT", [&] { GL::GenFramebuffersEXT(-1, names); }},
        {"GL::GenRenderbuffers", [&] { GL::GenRenderbuffers(-2, names); }},
    };
    for (const auto& [operation, call] : cases) {
        RecordingTable table;
        try {
            call();
            ADD_FAILURE() << operation << " accepted a negative count";
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 finds the text only at the start, so this is a prefix test.
            // The prefix stops after the minus sign, and one pattern serves both -1 and -2.
            EXPECT_EQ(std::string(e.what()).rfind(operation + "(): count is negative (-", 0), 0u)
                << e.what();
        }
        EXPECT_TRUE(table.Calls().empty()) << operation;
    }
}

// ---- Core operations, on a real context -----------------------------------------------

class CoreRefusals : public kivo::testing::GLTest {
protected:
    // Runs `call` with each length: the short ones must throw the message and
    // leave `unchanged()` true; the exact one must pass.
    void Check(const std::string& operation, std::size_t needed,
               const std::function<void(std::size_t)>& call,
               const std::function<bool()>& unchanged) {
        // The caller must prepare state for which unchanged() is true, since the short lengths run
        // first and are each followed by that probe.
        for (const std::size_t length : Lengths(needed)) {
            if (length < needed) {
                try {
                    call(length);
                    ADD_FAILURE() << operation << " accepted " << length << " of " << needed;
                } catch (const std::length_error& e) {
                    EXPECT_EQ(e.what(), TooShort(operation, length, needed));
                }
                EXPECT_TRUE(unchanged()) << operation << " reached OpenGL with " << length;
            } else {
                EXPECT_NO_THROW(call(length)) << operation;
                // The accepted call must make the probe false. This proves that the probe can
                // notice a call at all; without it, one that is always true would let the short
                // lengths pass unnoticed.
                EXPECT_FALSE(unchanged()) << operation << " did not reach OpenGL";
            }
        }
        // Covers all lengths at once, because OpenGL keeps an error flag until it is read.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << operation;
    }
};

TEST_F(CoreRefusals, Color4fv) {
    // The initial current colour is opaque white, the same as the value written below, so without
    // this line the accepted call would change nothing the probe could see.
    glColor4f(0, 0, 0, 0);
    const auto unchanged = [] {
        float c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        return c[0] == 0 && c[3] == 0;
    };
    Check(
        "GL::Color4fv", 4, [](std::size_t n) { GL::Color4fv(std::vector<float>(n, 1.0f)); },
        unchanged);
}

TEST_F(CoreRefusals, GetFloatvAndGetIntegervByStateValue) {
    const std::pair<GLenum, std::size_t> cases[] = {
        {GL_DEPTH_FUNC, 1}, {GL_DEPTH_RANGE, 2},       {GL_CURRENT_NORMAL, 3},
        {GL_VIEWPORT, 4},   {GL_MODELVIEW_MATRIX, 16},
    };
    // Both queries, each into an array filled with -7 that a refused call leaves so.
    const auto both = [this](GLenum pname, std::size_t needed, auto fill) {
        // Shared by reference between the call, which refills it for every length, and the probe,
        // which reads it afterwards. The type of the fill value selects the query and the
        // operation name expected in the message.
        std::vector<decltype(fill)> values;
        Check(
            std::is_same_v<decltype(fill), float> ? "GL::GetFloatv" : "GL::GetIntegerv", needed,
            [&](std::size_t n) {
                values.assign(n, fill);
                if constexpr (std::is_same_v<decltype(fill), float>) {
                    GL::GetFloatv(pname, values);
                } else {
                    GL::GetIntegerv(pname, values);
                }
            },
            [&] { return values.empty() || values[0] == fill; });
    };
    for (const auto& [pname, needed] : cases) {
        both(pname, needed, -7.0f);
        both(pname, needed, std::int32_t{-7});
    }
}

// For a name it does not know the library asks for 16 elements, as many as a matrix has. So 15 are
// refused, while 16 pass the check and leave the verdict on the name to OpenGL.
TEST_F(CoreRefusals, UnlistedStateValueNeeds16) {
    std::vector<float> floats(15);
    EXPECT_THROW(GL::GetFloatv(0x1234, floats), std::length_error);
    std::vector<std::int32_t> ints(15);
    EXPECT_THROW(GL::GetIntegerv(0x1234, ints), std::length_error);
    // Had either short query arrived, the unknown name would have raised GL_INVALID_ENUM here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    floats.resize(16);
    GL::GetFloatv(0x1234, floats);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)); // it reached OpenGL
}

TEST_F(CoreRefusals, ListValuedStateNeedsItsCurrentLength) {
    GLint formats = 0;
    // The list's length differs between drivers, so the needed count is asked of OpenGL directly
    // and not written down as a constant.
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &formats);
    std::vector<std::int32_t> values;
    Check(
        "GL::GetIntegerv", static_cast<std::size_t>(formats),
        [&](std::size_t n) {
            values.assign(n, -7);
            GL::GetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, values);
        },
        [&] { return values.empty() || values[0] == -7; });
}

TEST_F(CoreRefusals, LightfvByParameter) {
    const std::pair<GLenum, std::size_t> cases[] = {
        {GL_POSITION, 4}, {GL_SPOT_DIRECTION, 3}, {GL_SPOT_CUTOFF, 1}, {GL_AMBIENT, 4}};
    for (const auto& [pname, needed] : cases) {
        const auto unchanged = [pname = pname] {
            float v[4] = {};
            // The probe value 42 must be legal for every parameter in the table: a spot cutoff is
            // accepted only from 0 to 90, or as 180, and anything else would raise an error
            // instead of changing the state.
            glGetLightfv(GL_LIGHT1, pname, v);
            return v[0] != 42.0f;
        };
        Check(
            "GL::Lightfv", needed,
            [pname = pname](std::size_t n) {
                GL::Lightfv(GL_LIGHT1, pname, std::vector<float>(n, 42.0f));
            },
            unchanged);
        // Clears the 42 again before the next parameter. Four zeros are enough for the longest of
        // them, and the temporary array lives until the call returns.
        glLightfv(GL_LIGHT1, pname, std::array<float, 4>{}.data());
    }
}

TEST_F(CoreRefusals, TexImage2DByFormatTypeAndUnpackState) {
    struct Case {
        const char* what;
        GLenum format, type;
        int alignment, rowLength, skipRows, skipPixels;
        // Every row but the last counts with its padding, the last one without. Three RGB pixels
        // are 9 bytes, padded to 12 at alignment 4, so two rows need 12 + 9 = 21. Row length 5
        // makes the stride 20 and gives 20 + 12 = 32. Skipping 2 rows and 1 pixel adds 24 + 4 to
        // the 24 of the image, which makes 52.
        std::size_t neededBytes;
    };
    // 3 x 2 pixels.
    const Case cases[] = {
        {"RGBA bytes", GL_RGBA, GL_UNSIGNED_BYTE, 4, 0, 0, 0, 24},
        {"RGB bytes, rows padded to 4", GL_RGB, GL_UNSIGNED_BYTE, 4, 0, 0, 0, 12 + 9},
        {"RGB bytes, alignment 1", GL_RGB, GL_UNSIGNED_BYTE, 1, 0, 0, 0, 18},
        {"RGBA floats", GL_RGBA, GL_FLOAT, 4, 0, 0, 0, 96},
        {"packed 5_6_5, alignment 8", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 8, 0, 0, 0, 8 + 6},
        {"row length 5", GL_RGBA, GL_UNSIGNED_BYTE, 4, 5, 0, 0, 20 + 12},
        {"skipped rows and pixels", GL_RGBA, GL_UNSIGNED_BYTE, 4, 0, 2, 1, 4 + 2 * 12 + 12 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unpack state outlasts a case, so all four values are set each time, zeros included;
        // otherwise a row length or skip would leak into the next size.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, c.rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, c.skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, c.skipPixels);
        // A texture without an image reports width 0, which is what the probe starts from. The
        // second Check needs another new texture because the first one ends by defining the image.
        GL::BindTexture(GL::CreateTexture());
        const auto unchanged = [] {
            GLint width = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            return width == 0;
        };
        Check(
            "GL::TexImage2D", c.neededBytes,
            [&](std::size_t n) {
                GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 3, 2, 0, c.format, c.type,
                               std::vector<std::uint8_t>(n));
            },
            unchanged);

        // The same image in elements of 4 bytes: the count rounds up.
        GL::BindTexture(GL::CreateTexture());
        // 21 bytes give (21 + 3) / 4 = 6 elements: 6 hold 24 bytes, while 5 hold only 20 and must
        // be refused.
        Check(
            "GL::TexImage2D", (c.neededBytes + 3) / 4,
            [&](std::size_t n) {
                GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 3, 2, 0, c.format, c.type,
                               std::vector<std::uint32_t>(n));
            },
            unchanged);
    }
}

TEST_F(CoreRefusals, TexSubImage2D) {
    GL::BindTexture(GL::CreateTexture());
    // The image starts as zeros so that the 200s written below stand out. The 2 x 2 update has
    // rows of 8 bytes, already a multiple of 4, and so needs 16 without padding.
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 4, 4, 0, GL::RGBA, GL::UNSIGNED_BYTE,
                   std::vector<std::uint8_t>(64, 0));
    const auto unchanged = [] {
        std::array<std::uint8_t, 64> texels{};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Row 1 of a 4 texel wide image, column 1, is texel 5, at 4 bytes each.
        return texels[4 * 5] == 0; // texel (1, 1)
    };
    Check(
        "GL::TexSubImage2D", 2 * 2 * 4,
        [](std::size_t n) {
            GL::TexSubImage2D(1, 1, 2, 2, GL::RGBA, GL::UNSIGNED_BYTE,
                              std::vector<std::uint8_t>(n, 200));
        },
        unchanged);
}

TEST_F(CoreRefusals, NoPixelCheckWhileAnUnpackBufferIsBound) {
    GLuint unpack = 0;
    glGenBuffers(1, &unpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    // 4 x 4 RGBA bytes are exactly 64, so both uploads stay inside the buffer; a smaller one would
    // make OpenGL itself report an error.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    GL::BindTexture(GL::CreateTexture());
    // The empty array is the null address: offset 0 into the bound buffer.
    EXPECT_NO_THROW(GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 4, 4, 0, GL::RGBA,
                                   GL::UNSIGNED_BYTE, std::vector<std::uint8_t>{}));
    EXPECT_NO_THROW(
        GL::TexSubImage2D(0, 0, 4, 4, GL::RGBA, GL::UNSIGNED_BYTE, std::vector<std::uint8_t>{}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CoreRefusals, NegativeAndOverflowingImageSizes) {
    GL::BindTexture(GL::CreateTexture());
    const std::vector<std::uint8_t> pixels(64);
    EXPECT_THROW(
        GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, -1, 2, 0, GL::RGBA, GL::UNSIGNED_BYTE, pixels),
        std::invalid_argument);
    EXPECT_THROW(GL::TexSubImage2D(0, 0, 2, -1, GL::RGBA, GL::UNSIGNED_BYTE, pixels),
                 std::invalid_argument);
    // 2^31 rows of 2^31 RGBA floats skipped: no 64-bit byte count holds that.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, INT32_MAX);
    // With 16 bytes a pixel the skipped part is about 2^66 bytes. A product that wrapped around
    // could come out small enough for the 64 bytes given to pass.
    glPixelStorei(GL_UNPACK_SKIP_ROWS, INT32_MAX);
    try {
        GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 2, 2, 0, GL::RGBA, GL::FLOAT, pixels);
        ADD_FAILURE() << "accepted";
    } catch (const std::length_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("GL::TexImage2D(): ", 0), 0u);
    }
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    // OpenGL answers a negative width or height with GL_INVALID_VALUE, so a clear error flag shows
    // that those two calls were stopped earlier as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CoreRefusals, DrawElementsWithClientIndices) {
    GL::Viewport(0, 0, 64, 64);
    GL::ClearColor(0, 0, 0, 1);
    GL::Clear(GL::COLOR_BUFFER_BIT);
    // The triangle covers the lower left half of the viewport, where pixel (8, 8) lies. No vertex
    // buffer is bound, so OpenGL reads this vector at each draw and it must outlive them all.
    const std::vector<float> corners = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    GL::EnableClientState(GL::VERTEX_ARRAY);
    GL::VertexPointer(3, GL::FLOAT, 0, corners);
    GL::Color3ub(255, 255, 255);
    const auto unchanged = [] {
        GL::Finish();
        return Pixel(8, 8)[0] == 0;
    };
    // 3 unsigned shorts are 6 bytes: 6 bytes, 3 shorts or 2 ints (rounded up).
    Check(
        "GL::DrawElements", 6,
        [](std::size_t n) {
            std::vector<std::uint8_t> bytes(n);
            // Only the exact length has room for the three indices; shorter arrays stay zero, as
            // they must be refused before being read.
            if (n == 6) {
                const std::uint16_t indices[3] = {0, 1, 2};
                std::memcpy(bytes.data(), indices, 6);
            }
            GL::DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_SHORT, bytes);
        },
        unchanged);
    // The first Check left the triangle white, so the probe needs a black image again.
    GL::Clear(GL::COLOR_BUFFER_BIT);
    Check(
        "GL::DrawElements", 2,
        [](std::size_t n) {
            std::vector<std::uint32_t> words(n);
            if (n == 2) {
                // Four shorts fill the two words; the fourth is padding, since the draw takes
                // three.
                const std::uint16_t indices[4] = {0, 1, 2, 0};
                std::memcpy(words.data(), indices, 8);
            }
            GL::DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_SHORT, words);
        },
        unchanged);
    EXPECT_THROW(
        GL::DrawElements(GL::TRIANGLES, -3, GL::UNSIGNED_INT, std::vector<std::uint32_t>(9)),
        std::invalid_argument);

    // With an element buffer bound the array's address is an offset: no check.
    GL::BindBuffer(GL::ELEMENT_ARRAY_BUFFER, GL::CreateBuffer());
    // The indices now come from these three bytes, starting at offset 0, which is why the draw
    // below names UNSIGNED_BYTE.
    GL::BufferData(GL::ELEMENT_ARRAY_BUFFER, std::vector<std::uint8_t>{0, 1, 2}, GL::STATIC_DRAW);
    EXPECT_NO_THROW(
        GL::DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_BYTE, std::vector<std::uint8_t>{}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
