// The named enumerants against the values of the system's own OpenGL headers.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "kivo/GL.hpp"

using kivo::GL;

namespace {

// One row puts the library's value beside the macro from the system headers; the name is there so
// that a mismatch says which enumerant differs.
struct Named {
    const char* name;
    std::uint32_t ours;
    std::uint32_t standard;
};

// The one argument is used three ways: as text, as a member of GL and pasted after GL_.
// KIVO_ROW(BLEND) thus compares GL::BLEND with GL_BLEND, and a name missing on either side stops
// the build. The cast brings the signed constants to the row's unsigned type.
#define KIVO_ROW(name)                                                                             \
    Named {                                                                                        \
#name, static_cast < std::uint32_t>(GL::name), GL_##name                                   \
    }

const Named kConstants[] = {
    KIVO_ROW(ALPHA),
    KIVO_ROW(ALPHA_TEST),
    KIVO_ROW(AMBIENT),
    KIVO_ROW(ARRAY_BUFFER),
    KIVO_ROW(BGRA_EXT),
    KIVO_ROW(BLEND),
    KIVO_ROW(BYTE),
    KIVO_ROW(C4UB_V2F),
    KIVO_ROW(C4UB_V3F),
    KIVO_ROW(COLOR_ARRAY),
    KIVO_ROW(COLOR_ATTACHMENT0),
    KIVO_ROW(COLOR_BUFFER_BIT),
    KIVO_ROW(COMPILE_STATUS),
    KIVO_ROW(CLAMP_TO_EDGE),
    KIVO_ROW(CURRENT_COLOR),
    KIVO_ROW(CULL_FACE),
    KIVO_ROW(DEPTH_ATTACHMENT),
    KIVO_ROW(DEPTH_BUFFER_BIT),
    KIVO_ROW(DEPTH_COMPONENT16),
    KIVO_ROW(DEPTH_TEST),
    KIVO_ROW(DIFFUSE),
    KIVO_ROW(DOUBLE),
    KIVO_ROW(DYNAMIC_DRAW),
    KIVO_ROW(ELEMENT_ARRAY_BUFFER),
    KIVO_ROW(FLOAT),
    KIVO_ROW(FRAGMENT_SHADER),
    KIVO_ROW(FRAMEBUFFER),
    KIVO_ROW(GEQUAL),
    KIVO_ROW(GREATER),
    KIVO_ROW(INFO_LOG_LENGTH),
    KIVO_ROW(INDEX_ARRAY),
    KIVO_ROW(INT),
    KIVO_ROW(LEQUAL),
    KIVO_ROW(LINEAR),
    KIVO_ROW(LINES),
    KIVO_ROW(LIGHT0),
    KIVO_ROW(LIGHTING),
    KIVO_ROW(NEAREST),
    KIVO_ROW(NORMAL_ARRAY),
    KIVO_ROW(ONE),
    KIVO_ROW(ONE_MINUS_SRC_ALPHA),
    KIVO_ROW(POSITION),
    KIVO_ROW(PROJECTION),
    KIVO_ROW(RENDERBUFFER),
    KIVO_ROW(REPEAT),
    KIVO_ROW(RGBA),
    KIVO_ROW(SHORT),
    KIVO_ROW(SRC_ALPHA),
    KIVO_ROW(STATIC_DRAW),
    KIVO_ROW(STREAM_DRAW),
    KIVO_ROW(TEXTURE0),
    KIVO_ROW(TEXTURE_2D),
    KIVO_ROW(TEXTURE_COORD_ARRAY),
    KIVO_ROW(TEXTURE_MAG_FILTER),
    KIVO_ROW(TEXTURE_MIN_FILTER),
    KIVO_ROW(TEXTURE_WRAP_S),
    KIVO_ROW(TEXTURE_WRAP_T),
    KIVO_ROW(TRIANGLES),
    KIVO_ROW(TRIANGLE_STRIP),
    KIVO_ROW(UNSIGNED_BYTE),
    KIVO_ROW(UNSIGNED_INT),
    KIVO_ROW(UNSIGNED_SHORT),
    KIVO_ROW(UNSIGNED_SHORT_4_4_4_4),
    KIVO_ROW(UNSIGNED_SHORT_4_4_4_4_REV),
    KIVO_ROW(VERTEX_ARRAY),
    KIVO_ROW(VERTEX_SHADER),
};

#undef KIVO_ROW

TEST(Constants, EqualTheStandardEnumerantOfTheSameName) {
    // The count must change together with the table, so a row lost or added by accident is
    // noticed.
    EXPECT_EQ(std::size(kConstants), 66u);
    for (const Named& row : kConstants) {
        // EXPECT rather than ASSERT lets the loop go on after a mismatch and report the remaining
        // ones in the same run.
        EXPECT_EQ(row.ours, row.standard) << row.name;
    }
}

TEST(Constants, NearestAndRepeatAreSignedTheOthersUnsigned) {
    // is_same_v compares the declared type, const included. The table above cannot see a change of
    // signedness, because its rows cast to unsigned.
    static_assert(std::is_same_v<decltype(GL::NEAREST), const std::int32_t>);
    static_assert(std::is_same_v<decltype(GL::REPEAT), const std::int32_t>);
    static_assert(std::is_same_v<decltype(GL::LINEAR), const std::uint32_t>);
    static_assert(std::is_same_v<decltype(GL::CLAMP_TO_EDGE), const std::uint32_t>);
    // Named values, not distinct enumerators: two pairs share a value.
    static_assert(GL::COLOR_BUFFER_BIT == GL::LIGHT0);
    // Both are 1, as the pair above is 0x4000 twice; a switch with both names of a pair as case
    // labels would not compile.
    static_assert(GL::LINES == GL::ONE);
    // The signed literals match the signed constants: 9728 is 0x2600 and 10497 is 0x2901.
    EXPECT_EQ(GL::NEAREST, 9728);
    EXPECT_EQ(GL::REPEAT, 10497);
}

} // namespace
