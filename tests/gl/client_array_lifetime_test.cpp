// The array-pointer operations keep the array's address in OpenGL's client state,
// so they refuse owning temporaries at compile time and take lvalues and borrowed
// ranges; the operations where OpenGL copies the data keep taking temporaries.
#include <ranges>
#include <span>
#include <vector>

#include "GLTest.hpp"

using kivo::GL;

namespace {

// Whether each array-pointer form with an element array accepts an argument of
// type A (an rvalue for a non-reference A, an lvalue for A&).
template <class A>
concept VertexAtTakes = requires {
    GL::VertexPointer(3, GL::FLOAT, 0, std::declval<A>(), 2);
};
template <class A>
concept VertexTakes = requires {
    GL::VertexPointer(3, GL::FLOAT, 0, std::declval<A>());
};
template <class A>
concept VertexTypedTakes = requires {
    GL::VertexPointer(3, 0, std::declval<A>());
};
template <class A>
concept ColorTakes = requires {
    GL::ColorPointer(4, GL::FLOAT, 0, std::declval<A>());
};
template <class A>
concept NormalTakes = requires {
    GL::NormalPointer(GL::FLOAT, 0, std::declval<A>());
};
template <class A>
concept TexCoordTakes = requires {
    GL::TexCoordPointer(2, GL::FLOAT, 0, std::declval<A>());
};
template <class A>
concept InterleavedTakes = requires {
    GL::InterleavedArrays(GL::C4UB_V3F, 0, std::declval<A>());
};

template <class A>
constexpr bool kKept = VertexAtTakes<A>&& VertexTakes<A>&& VertexTypedTakes<A>&& ColorTakes<A>&&
    NormalTakes<A>&& TexCoordTakes<A>&& InterleavedTakes<A>;
template <class A>
constexpr bool kRefusedByAll =
    !VertexAtTakes<A> && !VertexTakes<A> && !VertexTypedTakes<A> && !ColorTakes<A> &&
    !NormalTakes<A> && !TexCoordTakes<A> && !InterleavedTakes<A>;

using Floats = std::vector<float>;

// Owning temporaries: the storage is gone before the draw that would read it.
static_assert(kRefusedByAll<Floats>);
static_assert(kRefusedByAll<const Floats>);
static_assert(kRefusedByAll<std::array<float, 12>>);
static_assert(kRefusedByAll<float[12]>);

// The caller's own arrays, and borrowed ranges over storage that lives on.
static_assert(kKept<Floats&>);
static_assert(kKept<const Floats&>);
static_assert(kKept<std::array<float, 12>&>);
static_assert(kKept<float (&)[12]>);
static_assert(kKept<std::span<const float>>);
static_assert(kKept<std::span<float, 12>>);

// Views (clang before 16 cannot instantiate libstdc++'s views): borrowed ones
// are kept, an owning view of a temporary is refused.
#if !defined(__clang__) || __clang_major__ >= 16
static_assert(kKept<std::ranges::ref_view<Floats>>);
static_assert(kKept<std::ranges::take_view<std::ranges::ref_view<Floats>>>);
static_assert(kKept<std::ranges::subrange<const float*>>);
static_assert(kRefusedByAll<std::ranges::owning_view<Floats>>);
#endif

// The address forms are untouched.
static_assert(requires(const void* p) {
    GL::VertexPointer(3, GL::FLOAT, 0, p);
    GL::ColorPointer(4, GL::FLOAT, 0, p);
    GL::NormalPointer(GL::FLOAT, 0, p);
    GL::TexCoordPointer(2, GL::FLOAT, 0, p);
    GL::InterleavedArrays(GL::C4UB_V3F, 0, p);
    GL::VertexPointer(3, GL::FLOAT, 0, 0);
});

// OpenGL copies (or reads and forgets) the data during these calls: temporaries stay fine.
static_assert(requires {
    GL::BufferData(GL::ARRAY_BUFFER, Floats{}, GL::STATIC_DRAW);
    GL::BufferSubData(GL::ARRAY_BUFFER, 0, Floats{});
    GL::DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_SHORT, std::vector<std::uint16_t>{});
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 1, 1, 0, GL::RGBA, GL::UNSIGNED_BYTE,
                   std::vector<std::uint8_t>{});
    GL::TexSubImage2D(0, 0, 1, 1, GL::RGBA, GL::UNSIGNED_BYTE, std::vector<std::uint8_t>{});
    GL::Uniform4fv(0, 1, std::array<float, 4>{});
    GL::UniformMatrix4fv(0, 1, 0, Floats{});
    GL::Color4fv(std::array<float, 4>{});
});

class ClientArrayLifetime : public kivo::testing::GLTest {};

// Borrowed ranges passed as rvalues reach OpenGL as the address of the caller's storage.
TEST_F(ClientArrayLifetime, BorrowedRangesPassTheCallersAddress) {
    const Floats data = {9, 9, -1, -1, 0, 1, -1, 0, -1, 1, 0};
    void* pointer = nullptr;
    GL::VertexPointer(3, GL::FLOAT, 0, std::span(data).subspan(2));
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data() + 2);
    GL::VertexPointer(3, 0, std::span(data).last(10));
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data() + 1);
    GLint type = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    EXPECT_EQ(type, GL_FLOAT);
    GL::VertexPointer(3, GL::FLOAT, 0, std::span(data), 2);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data() + 2);
    GL::NormalPointer(GL::FLOAT, 0, std::span(data).first(3));
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
