// The spellings C programs use, as kivo takes them: a pointer to one value for
// the queries, every way of writing an offset into a bound buffer, the C type
// names, and the strings of the context printed and compared.
#include <cstddef> // NULL
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "GLTest.hpp"
#include "gl/CommandTable.hpp"
#include "kivo/GLTypes.hpp"

using kivo::GL;

// On 32-bit targets NULL is an int: it takes the std::int32_t offset forms (the
// same offset 0), which GCC reports as passing NULL to an integer.
#if defined(__GNUC__) && !defined(__LP64__) && !defined(_WIN64)
#pragma GCC diagnostic ignored "-Wconversion-null"
#endif

namespace {

// Our aliases name the system header's own types, so a program may use both,
// and `using namespace kivo;` beside <GL/gl.h> leaves each name unambiguous.
namespace both {
using namespace kivo;
// An unqualified name here finds both kivo's alias and the global one. That lookup compiles only
// while the two name the same type, so a differing alias would be an ambiguity error even before
// the comparison.
static_assert(std::is_same_v<GLenum, ::GLenum> && std::is_same_v<GLboolean, ::GLboolean> &&
              std::is_same_v<GLbitfield, ::GLbitfield> && std::is_same_v<GLbyte, ::GLbyte> &&
              std::is_same_v<GLubyte, ::GLubyte> && std::is_same_v<GLshort, ::GLshort> &&
              std::is_same_v<GLushort, ::GLushort> && std::is_same_v<GLint, ::GLint> &&
              std::is_same_v<GLuint, ::GLuint> && std::is_same_v<GLsizei, ::GLsizei> &&
              std::is_same_v<GLfloat, ::GLfloat> && std::is_same_v<GLclampf, ::GLclampf> &&
              std::is_same_v<GLdouble, ::GLdouble> && std::is_same_v<GLclampd, ::GLclampd> &&
              std::is_same_v<GLchar, ::GLchar> && std::is_same_v<GLhalf, ::GLhalf> &&
              std::is_same_v<GLintptr, ::GLintptr> && std::is_same_v<GLsizeiptr, ::GLsizeiptr> &&
              std::is_same_v<GLint64, ::GLint64> && std::is_same_v<GLuint64, ::GLuint64>);
} // namespace both

class CSpelling : public kivo::testing::GLTest {};

// ---- Queries into one value ---------------------------------------------------

TEST_F(CSpelling, AQueryWritesThroughAPointerToOneValue) {
    // MAX_TEXTURE_SIZE is above zero on a working context, so the 0 set here can be told from an
    // answer.
    kivo::GLint size = 0;
    GL::GetIntegerv(GL::MAX_TEXTURE_SIZE, &size);
    // An array of one element takes the checked array form, and both forms have to report the same
    // value.
    kivo::GLint viaArray[1] = {0};
    GL::GetIntegerv(GL::MAX_TEXTURE_SIZE, viaArray);
    EXPECT_GT(size, 0);
    EXPECT_EQ(size, viaArray[0]);
    float width = 0;
    GL::GetFloatv(GL::LINE_WIDTH, &width);
    // A new context starts with a line width of 1, and nothing in this test changes it.
    EXPECT_EQ(width, 1.0f);
    std::vector<kivo::GLint> values(1);
    // data() gives a bare pointer that carries no length, so this goes through the one-value form
    // although the storage belongs to a vector.
    GL::GetIntegerv(GL::MAX_DRAW_BUFFERS, values.data());
    EXPECT_GE(values[0], 1);

    const kivo::GLuint shader = GL::CreateShader(GL::VERTEX_SHADER);
    GL::ShaderSource(shader, "#version 330\nvoid main() { gl_Position = vec4(0.0); }\n");
    GL::CompileShader(shader);
    kivo::GLint ok = 0;
    GL::GetShaderiv(shader, GL::COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL::TRUE_);
    const kivo::GLuint program = GL::CreateProgram();
    GL::AttachShader(program, shader);
    GL::LinkProgram(program);
    // Without this reset, the 1 left by the compile query would pass as a link status even if the
    // next query wrote nothing.
    ok = -1;
    GL::GetProgramiv(program, GL::LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL::TRUE_);
    // Deleting the program first detaches the shader, so the shader's own deletion below takes
    // effect at once instead of waiting for the program to go.
    GL::DeleteProgram(program);
    GL::DeleteShader(shader);

    kivo::GLuint rbo = 0;
    // With a count of 1, the generating calls take the address of a single name just as the
    // queries do.
    GL::GenRenderbuffers(1, &rbo);
    EXPECT_NE(rbo, 0u);
    kivo::GLuint fbo = 0;
    GL::GenFramebuffers(1, &fbo);
    EXPECT_NE(fbo, 0u);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(CSpelling, APointerIsRefusedWhereTheQueryWritesMoreThanOneValue) {
    // A call and the operation its refusal has to name. The lambdas capture nothing, so plain
    // function pointers can hold them.
    struct Case {
        const char* what;
        // Gets the address of one GLint, while the call would write more: four values for
        // VIEWPORT, two for MAX_VIEWPORT_DIMS, three for COMPUTE_WORK_GROUP_SIZE, or as many names
        // as are asked for.
        void (*call)(kivo::GLint* one);
    };
    const Case cases[] = {
        {"GL::GetIntegerv", [](kivo::GLint* one) { GL::GetIntegerv(GL::VIEWPORT, one); }},
        {"GL::GetIntegerv", [](kivo::GLint* one) { GL::GetIntegerv(GL::MAX_VIEWPORT_DIMS, one); }},
        {"GL::GetProgramiv",
         [](kivo::GLint* one) { GL::GetProgramiv(1, GL::COMPUTE_WORK_GROUP_SIZE, one); }},
        {"GL::GenRenderbuffers",
         [](kivo::GLint* one) { GL::GenRenderbuffers(2, reinterpret_cast<kivo::GLuint*>(one)); }},
        {"GL::GenFramebuffers",
         [](kivo::GLint* one) { GL::GenFramebuffers(3, reinterpret_cast<kivo::GLuint*>(one)); }},
    };
    for (const Case& c : cases) {
        // Only the first element is offered to the call. The second lies directly behind it and
        // would show a write past the one value.
        kivo::GLint guard[2] = {-7, -7};
        try {
            c.call(&guard[0]);
            ADD_FAILURE() << c.what << " took a pointer to one value";
        } catch (const std::length_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.what) + "(): a pointer is the "
                                                                        "address of one value",
                                                  0),
                      0u)
                << e.what();
        }
        EXPECT_EQ(guard[0], -7) << c.what; // nothing was written
        EXPECT_EQ(guard[1], -7) << c.what;
    }
    // A float pointer for a four-value state.
    float colour = -7;
    // COLOR_CLEAR_VALUE has four components, so the float form has to refuse a single float as the
    // integer form does.
    EXPECT_THROW(GL::GetFloatv(GL::COLOR_CLEAR_VALUE, &colour), std::length_error);
    EXPECT_EQ(colour, -7);
    // No program is created in this test, so the GetProgramiv case would have raised an error if
    // it had reached OpenGL. A clear flag shows that the refusals came first.
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(CSpelling, ACArrayKeepsToTheCheckedArrayForm) {
    // The array must not decay to a pointer here. The message expected below counts its 2 elements
    // against the 4 that VIEWPORT needs, which is possible only while the extent is known.
    kivo::GLint two[2] = {};
    try {
        GL::GetIntegerv(GL::VIEWPORT, two);
        ADD_FAILURE() << "a two-element array took VIEWPORT";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "GL::GetIntegerv(): the array holds 2 elements, 4 needed");
    }
    kivo::GLint four[4] = {};
    GL::GetIntegerv(GL::VIEWPORT, four);
    // VIEWPORT holds x, y, width and height in that order, so index 2 is the width of the headless
    // surface.
    EXPECT_EQ(four[2], 64);
}

TEST_F(CSpelling, APointerForANameTheLibraryDoesNotListGoesToOpenGLUnchecked) {
    // An NVIDIA extension's state value, outside the library's lists: OpenGL
    // itself answers (Mesa refuses the name and writes nothing).
    kivo::GLint value = -1;
    // No exception is expected here, unlike for VIEWPORT above: the number of values is not known
    // for this name, so the pointer is passed on.
    GL::GetIntegerv(GL::GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &value);
    EXPECT_EQ(GL::GetError(), GL::INVALID_ENUM);
    EXPECT_EQ(value, -1);
    // The array form wants the most any state value has for such a name.
    kivo::GLint one[1] = {-1};
    EXPECT_THROW(GL::GetIntegerv(GL::GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, one), std::length_error);
}

// ---- Offsets into a bound buffer -----------------------------------------------

// The offset OpenGL holds for attribute `index`.
std::uintptr_t AttribOffset(kivo::GLuint index) {
    // Starts at address 1, an offset that no caller uses, so a query that wrote nothing cannot
    // look like offset 0.
    void* pointer = reinterpret_cast<void*>(1);
    GL::GetVertexAttribPointerv(index, GL::VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<std::uintptr_t>(pointer);
}

TEST_F(CSpelling, EveryOffsetSpellingReachesOpenGLAsThatOffset) {
    // Attribute offsets are stored in the bound vertex array, and the pointer argument means an
    // offset only while a buffer is bound to ARRAY_BUFFER. The buffer needs no storage, since
    // setting an attribute reads nothing from it.
    const kivo::GLuint vao = GL::GenVertexArray();
    GL::BindVertexArray(vao);
    const kivo::GLuint vbo = GL::GenBuffer();
    GL::BindBuffer(GL::ARRAY_BUFFER, vbo);
    // Five floats make a stride of 20 bytes, and the offset below is the 12 bytes taken up by the
    // first three.
    const kivo::GLsizei stride = 5 * sizeof(float);
    const std::size_t third = 3 * sizeof(float);
    // unsigned long long is a type of its own even where std::size_t has the same width, so it has
    // to be accepted separately.
    const unsigned long long wide = 8;

    // On attributes 0 and 1 the offset changes from one call to the next, so a spelling that
    // failed to arrive would leave the previous offset behind and fail its check.
    GL::VertexAttribPointer(0, 3, GL::FLOAT, GL::FALSE_, stride, nullptr);
    EXPECT_EQ(AttribOffset(0), 0u);
    // The normalized flag is also given as a plain bool here, next to the GL::FALSE_ of the other
    // calls.
    GL::VertexAttribPointer(0, 3, GL::FLOAT, false, stride, (void*)(3 * sizeof(float)));
    EXPECT_EQ(AttribOffset(0), 12u);
    GL::VertexAttribPointer(0, 3, GL::FLOAT, GL::FALSE_, stride, NULL);
    EXPECT_EQ(AttribOffset(0), 0u);
    GL::VertexAttribPointer(1, 2, GL::FLOAT, GL::FALSE_, stride, (const void*)third);
    EXPECT_EQ(AttribOffset(1), 12u);
    GL::VertexAttribPointer(1, 2, GL::FLOAT, GL::FALSE_, stride, 0);
    EXPECT_EQ(AttribOffset(1), 0u);
    GL::VertexAttribPointer(1, 2, GL::FLOAT, GL::FALSE_, stride, third); // a std::size_t
    EXPECT_EQ(AttribOffset(1), 12u);
    GL::VertexAttribPointer(1, 2, GL::FLOAT, GL::FALSE_, stride, wide);
    EXPECT_EQ(AttribOffset(1), 8u);
    const kivo::GLuint index = 2;
    GL::VertexAttribPointer(index, 2, GL::FLOAT, GL::FALSE_, stride, (void*)4);
    EXPECT_EQ(AttribOffset(2), 4u);
    // The integer attribute call has no normalized flag, so its offset is the fifth argument and
    // needs the same set of spellings again.
    GL::VertexAttribIPointer(3, 1, GL::INT, stride, NULL);
    EXPECT_EQ(AttribOffset(3), 0u);
    GL::VertexAttribIPointer(3, 1, GL::INT, stride, (void*)16);
    EXPECT_EQ(AttribOffset(3), 16u);
    GL::VertexAttribIPointer(3, 1, GL::INT, stride, nullptr);
    EXPECT_EQ(AttribOffset(3), 0u);
    GL::VertexAttribIPointer(3, 1, GL::INT, stride, 0);
    EXPECT_EQ(AttribOffset(3), 0u);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    GL::DeleteBuffer(vbo);
    GL::DeleteVertexArray(vao);
}

TEST_F(CSpelling, EveryIndexOffsetSpellingDrawsFromTheBoundElementBuffer) {
    // The vertex shader passes the corners through unchanged and the fragment shader writes white,
    // so a covered pixel reads back as 255 in all four channels.
    const kivo::GLuint program =
        Program("#version 330\nlayout(location = 0) in vec2 p;\n"
                "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n",
                "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    GL::UseProgram(program);
    const kivo::GLuint vao = GL::GenVertexArray();
    GL::BindVertexArray(vao);
    // Four corners of clip space, two floats each, counter-clockwise from the lower left. Indices
    // 0, 1, 2 and 0, 2, 3 split the square into two triangles that fill the viewport.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    const kivo::GLuint vbo = GL::GenBuffer();
    GL::BindBuffer(GL::ARRAY_BUFFER, vbo);
    GL::BufferData(GL::ARRAY_BUFFER, corners, GL::STATIC_DRAW);
    // A stride of 0 means tightly packed, which is 8 bytes per vertex here.
    GL::VertexAttribPointer(0, 2, GL::FLOAT, GL::FALSE_, 0, nullptr);
    GL::EnableVertexAttribArray(0);
    // Two quads' worth of indices: the second six (byte 24 on) cover the whole window too.
    const kivo::GLuint indices[] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    const kivo::GLuint ebo = GL::GenBuffer();
    // The element buffer binding is stored in the vertex array, so the vertex array has to be
    // bound before this line.
    GL::BindBuffer(GL::ELEMENT_ARRAY_BUFFER, ebo);
    GL::BufferData(GL::ELEMENT_ARRAY_BUFFER, indices, GL::STATIC_DRAW);

    // Six indices of 4 bytes put the second quad at byte 24. It repeats the first six, so both
    // offsets draw the same picture.
    const std::size_t second = 6 * sizeof(kivo::GLuint);
    // Some of the lambdas capture the offset, so std::function is used where a function pointer
    // would not do. The instanced draws put both instances in the same place, because the shader
    // does not use the instance number.
    const std::function<void()> draws[] = {
        [] { GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, nullptr); },
        [] { GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, NULL); },
        [] { GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, 0); },
        [] { GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, (void*)0); },
        [=] { GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, (void*)second); },
        [=] { GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, second); },
        [] { GL::DrawElementsInstanced(GL::TRIANGLES, 6, GL::UNSIGNED_INT, nullptr, 2); },
        [] { GL::DrawElementsInstanced(GL::TRIANGLES, 6, GL::UNSIGNED_INT, NULL, 2); },
        [] { GL::DrawElementsInstanced(GL::TRIANGLES, 6, GL::UNSIGNED_INT, 0, 2); },
        [=] { GL::DrawElementsInstanced(GL::TRIANGLES, 6, GL::UNSIGNED_INT, second, 2); },
        [] { GL::DrawElementsBaseVertex(GL::TRIANGLES, 6, GL::UNSIGNED_INT, NULL, 0); },
        [] { GL::DrawRangeElements(GL::TRIANGLES, 0, 3, 6, GL::UNSIGNED_INT, nullptr); },
        [] { GL::DrawRangeElements(GL::TRIANGLES, 0, 3, 6, GL::UNSIGNED_INT, 0); },
    };
    for (std::size_t i = 0; i < std::size(draws); ++i) {
        // Each round starts from black, so white pixels can only come from the draw under test and
        // not from an earlier one.
        GL::ClearColor(0, 0, 0, 1);
        GL::Clear(GL::COLOR_BUFFER_BIT);
        draws[i]();
        // The two pixels lie near opposite corners of the surface, and the message gives the index
        // of the spelling that failed.
        EXPECT_EQ(Pixel(5, 5), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << "draw " << i;
        EXPECT_EQ(Pixel(60, 60), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << "draw " << i;
    }
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    GL::DeleteBuffer(ebo);
    GL::DeleteBuffer(vbo);
    GL::DeleteVertexArray(vao);
    GL::DeleteProgram(program);
}

TEST_F(CSpelling, VertexAttributeCallsTakeAnyIndexType) {
    const kivo::GLuint vao = GL::GenVertexArray();
    GL::BindVertexArray(vao);
    // Three index types with three different values, so that each attribute's state shows whether
    // its own call arrived at the right index.
    const kivo::GLuint unsignedIndex = 1;
    const std::size_t sizeIndex = 2;
    const kivo::GLint signedIndex = 3;
    GL::EnableVertexAttribArray(unsignedIndex);
    GL::EnableVertexAttribArray(sizeIndex);
    GL::EnableVertexAttribArray(signedIndex);
    auto enabled = [](kivo::GLuint index) {
        // Starts at -1, which is neither on nor off, so a query that wrote nothing fails both the
        // enabled and the disabled checks.
        kivo::GLint on = -1;
        GL::GetVertexAttribiv(index, GL::VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on;
    };
    EXPECT_EQ(enabled(1), 1);
    EXPECT_EQ(enabled(2), 1);
    EXPECT_EQ(enabled(3), 1);
    GL::DisableVertexAttribArray(signedIndex);
    GL::DisableVertexAttribArray(sizeIndex);
    GL::DisableVertexAttribArray(unsignedIndex);
    EXPECT_EQ(enabled(1), 0);
    EXPECT_EQ(enabled(2), 0);
    EXPECT_EQ(enabled(3), 0);
    // The -1 of a missing attribute still reaches OpenGL as 2^32 - 1, from either type.
    GL::EnableVertexAttribArray(-1);
    // 4294967295 is beyond the number of attributes, hence INVALID_VALUE. Reading the error also
    // clears it, so the 64-bit call that follows has to raise its own.
    EXPECT_EQ(GL::GetError(), GL::INVALID_VALUE);
    GL::EnableVertexAttribArray(static_cast<std::int64_t>(-1));
    EXPECT_EQ(GL::GetError(), GL::INVALID_VALUE);
    GL::DeleteVertexArray(vao);
}

// ---- Strings -------------------------------------------------------------------

TEST_F(CSpelling, TheContextsStringsPrintAndCompareAsText) {
    // Asks OpenGL directly, past kivo, so that the expected text does not depend on the code under
    // test.
    const char* driver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(driver, nullptr);
    const std::string expected = driver;

    char printed[512] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    // The tutorials' line, which g++ and clang flag under -Wformat: it prints the text.
    std::snprintf(printed, sizeof printed, "%s", GL::GetString(GL::VERSION));
#pragma GCC diagnostic pop
    EXPECT_EQ(printed, expected);
    std::snprintf(printed, sizeof printed, "%s", GL::GetString(GL::VERSION).c_str());
    EXPECT_EQ(printed, expected);
    const kivo::GLubyte* bytes = GL::GetString(GL::VERSION); // as C declares the result
    std::snprintf(printed, sizeof printed, "%s", bytes);
    EXPECT_EQ(printed, expected);
    std::ostringstream out;
    out << GL::GetString(GL::VERSION);
    EXPECT_EQ(out.str(), expected);

    EXPECT_TRUE(GL::GetString(GL::VERSION) == expected);
    // The two pointers hold different addresses, since expected is a copy, so this is true only if
    // the text is compared.
    EXPECT_TRUE(GL::GetString(GL::VERSION) == expected.c_str());
    EXPECT_FALSE(GL::GetString(GL::VERSION) == "1.1");
    const std::string copy = GL::GetString(GL::VERSION);
    EXPECT_EQ(copy, expected);

    // Nothing from the driver: empty, and still safe to print.
    const kivo::GLString none = GL::GetString(0x1234u);
    EXPECT_EQ(GL::GetError(), GL::INVALID_ENUM);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none == "");
    // The brackets make an empty result visible: a null pointer here might print some placeholder
    // between them instead of nothing.
    std::snprintf(printed, sizeof printed, "[%s]", none.c_str());
    EXPECT_STREQ(printed, "[]");
}

TEST_F(CSpelling, GetStringiNamesEachExtensionAndNothingPastTheList) {
    kivo::GLint count = 0;
    GL::GetIntegerv(GL::NUM_EXTENSIONS, &count);
    ASSERT_GT(count, 0);
    // The valid indices run from 0 to count - 1. The assertion above keeps this from wrapping
    // around when the list is empty.
    const auto last = static_cast<kivo::GLuint>(count - 1);
    // The driver's own answer, through the table GL::GetProcAddress filled.
    const auto getStringi = reinterpret_cast<kivo::registry::glGetStringi>(
        kivo::detail::LoadedCommand(kivo::detail::command::glGetStringi));
    ASSERT_NE(getStringi, nullptr);
    // Both sides are plain char pointers, so this compares addresses and not text: kivo has to
    // hand out the driver's own string without copying it.
    EXPECT_EQ(GL::GetStringi(GL::EXTENSIONS, last).c_str(),
              reinterpret_cast<const char*>(getStringi(GL::EXTENSIONS, last)));
    EXPECT_TRUE(GL::HasExtension(GL::GetStringi(GL::EXTENSIONS, 0)));
    // The index equals the count, which makes it the first one outside the list. OpenGL answers
    // with null and INVALID_VALUE, and the caller sees an empty string.
    const kivo::GLString past = GL::GetStringi(GL::EXTENSIONS, last + 1);
    EXPECT_EQ(GL::GetError(), GL::INVALID_VALUE);
    EXPECT_TRUE(past.empty());
    EXPECT_EQ(past, "");
}

} // namespace
