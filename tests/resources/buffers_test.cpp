// Creates buffer objects through KIVO and asks OpenGL itself what came of them: which name is
// bound, how large the store is, which usage it has and which bytes it holds. The fixture's
// helpers look at whatever buffer is bound to a target, so they depend on KIVO leaving the new
// buffer bound. The macro has to come before the OpenGL headers, since it makes them declare the
// buffer functions called here directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

namespace kivo {
namespace {

class Buffers : public testing::HeadlessTest {
protected:
    // The start value of -1 is no buffer name, so a query that fails and writes nothing cannot
    // match an expected one.
    static GLint Bound(GLenum binding) {
        GLint name = -1;
        glGetIntegerv(binding, &name);
        return name;
    }
    static GLint Parameter(GLenum target, GLenum pname) {
        GLint value = -1;
        glGetBufferParameteriv(target, pname, &value);
        return value;
    }
    template <class T>
    static std::vector<T> Contents(GLenum target, std::size_t count) {
        std::vector<T> out(count);
        // The count is in elements and the call wants bytes. Asking for more than the store holds
        // is an OpenGL error that copies nothing, which leaves the vector's zeros for the
        // comparison to catch.
        glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(count * sizeof(T)), out.data());
        return out;
    }
};

TEST_F(Buffers, CreateBufferDataCopiesTheElementsAndStaysBound) {
    const std::vector<float> floats = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f};
    const std::uint32_t buffer = KIVO::CreateBufferData(GL::ARRAY_BUFFER, floats, GL::STATIC_DRAW);
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
    // Twelve floats of 4 bytes make 48. The size is in bytes, not elements.
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 48);
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_STATIC_DRAW);
    EXPECT_EQ(Contents<float>(GL_ARRAY_BUFFER, 12), floats);

    // 65535 is the largest 16-bit index and would not survive a signed or narrower conversion.
    // Five indices take 10 bytes.
    const std::array<std::uint16_t, 5> indices = {0, 1, 2, 65535, 7};
    const std::uint32_t elements =
        KIVO::CreateBufferData(GL::ELEMENT_ARRAY_BUFFER, indices, GL::DYNAMIC_DRAW);
    EXPECT_NE(elements, buffer);
    EXPECT_EQ(Bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(elements));
    EXPECT_EQ(Parameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE), 10);
    const std::vector<std::uint16_t> back = Contents<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, 5);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), indices.begin()));
}

TEST_F(Buffers, RecordsOfFloatsGoInAsTheirBytes) {
    // Three floats and four bytes fill 16 bytes without padding, so comparing the raw memory of
    // both records is meaningful.
    struct Vertex {
        float x, y, z;
        std::uint8_t rgba[4];
    };
    const Vertex vertices[2] = {{1, 2, 3, {4, 5, 6, 7}}, {-1, -2, -3, {8, 9, 10, 11}}};
    KIVO::CreateBufferData(GL::ARRAY_BUFFER, vertices, GL::STREAM_DRAW);
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), static_cast<GLint>(sizeof vertices));
    const std::vector<std::uint8_t> bytes =
        Contents<std::uint8_t>(GL_ARRAY_BUFFER, sizeof vertices);
    EXPECT_EQ(std::memcmp(bytes.data(), vertices, sizeof vertices), 0);
}

TEST_F(Buffers, CreateBufferGivesStorageOfTheSize) {
    const std::uint32_t buffer = KIVO::CreateBuffer(GL::ARRAY_BUFFER, 100, GL::DYNAMIC_DRAW);
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 100);
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
}

TEST_F(Buffers, EmptyStorageFromSizeZeroOrAnEmptyArray) {
    const std::uint32_t sized = KIVO::CreateBuffer(GL::ARRAY_BUFFER, 0, GL::STATIC_DRAW);
    EXPECT_NE(sized, 0u);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(sized));
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 0);

    const std::vector<float> none;
    const std::uint32_t empty = KIVO::CreateBufferData(GL::ARRAY_BUFFER, none, GL::STATIC_DRAW);
    EXPECT_NE(empty, 0u);
    // The first buffer still exists, so the second must get another name even though both stores
    // are empty.
    EXPECT_NE(empty, sized);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(empty));
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Sizes of other integer types than the described int32, and the refusals
// before any call (a size past 2^31 reaching OpenGL whole: tests/gl/buffers_test.cpp).
TEST_F(Buffers, CreateBufferTakesA64BitSize) {
    const float vertices[6] = {};
    KIVO::CreateBuffer(GL_ARRAY_BUFFER, sizeof(vertices), GL_STATIC_DRAW); // a std::size_t
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 24);
    KIVO::CreateBuffer(GL_ARRAY_BUFFER, std::uint16_t{6}, GL_STATIC_DRAW);
    EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 6);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The name bound before the refusals is kept to show that they happen before a buffer is
    // generated or bound.
    const GLint before = Bound(GL_ARRAY_BUFFER_BINDING);
    EXPECT_THROW(KIVO::CreateBuffer(GL_ARRAY_BUFFER, std::int64_t{-1}, GL_STATIC_DRAW),
                 std::invalid_argument);
    // The largest unsigned 64-bit value does not fit the signed size OpenGL takes, where a plain
    // cast would turn it into -1. It is refused as too long, whereas a negative size is an invalid
    // argument.
    EXPECT_THROW(KIVO::CreateBuffer(GL_ARRAY_BUFFER, ~std::uint64_t{0}, GL_STATIC_DRAW),
                 std::length_error);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), before); // nothing was made or bound
    // The described form keeps its 32-bit size, handed on as OpenGL refuses it.
    KIVO::CreateBuffer(GL_ARRAY_BUFFER, std::int32_t{-1}, GL_STATIC_DRAW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

} // namespace
} // namespace kivo
