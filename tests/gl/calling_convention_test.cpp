// Every OpenGL function type of the library carries OpenGL's calling
// convention, checked against the convention itself rather than against
// KIVO_APIENTRY: __stdcall on 32-bit Windows, the C convention elsewhere. A
// type that misses it fails this file's build; on 32-bit Windows a call
// through such a type would corrupt the stack. (A declaration of a linked
// function that misses it fails the 32-bit Windows link instead: opengl32
// exports only the decorated names, and the toolchain turns off the linker's
// fixing-up of undecorated ones.)
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "gl/RegistryTypes.hpp"
#include "kivo/GL.hpp"

namespace {

template <class F>
struct HasOpenGLConvention : std::false_type {};

#if defined(_WIN32) && defined(__i386__)
template <class R, class... A>
struct HasOpenGLConvention<R(__attribute__((stdcall))*)(A...)> : std::true_type {};
// The check tells the conventions apart (GCC keeps them in the type).
static_assert(!HasOpenGLConvention<void (*)(std::uint32_t)>::value);
#else
template <class R, class... A>
struct HasOpenGLConvention<R (*)(A...)> : std::true_type {};
#endif

#define KIVO_CHECK_ENTRY(name, result, params, core, extensions)                                   \
    static_assert(HasOpenGLConvention<kivo::proc::name>::value,                                    \
                  "kivo::proc::" #name " lacks the OpenGL calling convention");                    \
    static_assert(std::is_same_v<decltype(kivo::GL::name), kivo::proc::name>);
KIVO_GL_ENTRY_POINTS(KIVO_CHECK_ENTRY)
#undef KIVO_CHECK_ENTRY

#define KIVO_CHECK_COMMAND(name)                                                                   \
    static_assert(HasOpenGLConvention<kivo::registry::name>::value,                                \
                  "kivo::registry::" #name " lacks the OpenGL calling convention");
KIVO_REGISTRY_COMMANDS(KIVO_CHECK_COMMAND)
#undef KIVO_CHECK_COMMAND

static_assert(HasOpenGLConvention<kivo::DebugProc>::value);
static_assert(HasOpenGLConvention<kivo::DebugProcAMD>::value);
static_assert(HasOpenGLConvention<kivo::VulkanProcNV>::value);
// The functions GL calls by name.
static_assert(HasOpenGLConvention<decltype(&kivo::detail::gl11::glClear)>::value);
static_assert(HasOpenGLConvention<decltype(&kivo::detail::gl11::gluLookAt)>::value);

// A callback of the user's, declared with the macro, is what OpenGL calls.
[[maybe_unused]] void KIVO_APIENTRY CountMessage(std::uint32_t, std::uint32_t, std::uint32_t,
                                                 std::uint32_t, std::int32_t, const char*,
                                                 const void* userParam) {
    ++*static_cast<int*>(const_cast<void*>(userParam));
}
static_assert(std::is_same_v<decltype(&CountMessage), kivo::DebugProc>);

// The same convention at run time: many calls through a table entry whose fake
// has many arguments. With a mismatch the stack would drift by the arguments'
// size on every call and the test would crash or read wrong values.
std::int64_t gSum = 0;
void KIVO_APIENTRY SumAttribPointer(std::uint32_t index, std::int32_t size, std::uint32_t type,
                                    std::uint8_t normalized, std::int32_t stride,
                                    const void* pointer) {
    gSum += index + size + type + normalized + stride + reinterpret_cast<std::uintptr_t>(pointer);
}

TEST(CallingConvention, CallsThroughTheTableKeepTheStackBalanced) {
    const kivo::proc::glVertexAttribPointer saved = kivo::GL::glVertexAttribPointer;
    kivo::GL::glVertexAttribPointer = &SumAttribPointer;
    gSum = 0;
    std::int64_t expected = 0;
    for (std::int32_t i = 0; i < 100000; ++i) {
        kivo::GL::VertexAttribPointer(1, 4, kivo::GL::FLOAT, false, 16, i);
        expected += 1 + 4 + kivo::GL::FLOAT + 0 + 16 + i;
    }
    kivo::GL::glVertexAttribPointer = saved;
    EXPECT_EQ(gSum, expected);
}

} // namespace
