// The list of OpenGL functions that are looked up at run time, written once.
//
// Each row is X(name, result, (parameters), core, extensions):
//   name        the exact OpenGL function name, also the name of the GL field
//   result      the function's result type
//   parameters  the parameter list of the standard prototype, in our own types
//   core        the OpenGL version that made that exact name core, as
//               major * 10 + minor (0: never core)
//   extensions  space-separated extensions that define that exact name ("" for none)
//
// The list generates the function types (kivo::proc::NAME), the public fields
// of GL, their names and the lookup loop; nothing is written twice. Rows are in
// lookup order.
#pragma once

#include <cstdint>

#include "kivo/GLTypes.hpp"
#include "kivo/detail/Visibility.hpp"

// clang-format off
#define KIVO_GL_ENTRY_POINTS(X)                                                                     \
    X(glActiveTexture, void, (std::uint32_t texture), 13, "")                                       \
    X(glAttachShader, void, (std::uint32_t program, std::uint32_t shader), 20, "")                  \
    X(glBindBuffer, void, (std::uint32_t target, std::uint32_t buffer), 15, "")                     \
    X(glBindFramebufferEXT, void, (std::uint32_t target, std::uint32_t framebuffer), 0,             \
      "GL_EXT_framebuffer_object")                                                                  \
    X(glBindRenderbuffer, void, (std::uint32_t target, std::uint32_t renderbuffer), 30,             \
      "GL_ARB_framebuffer_object")                                                                  \
    X(glBindVertexArray, void, (std::uint32_t array), 30, "GL_ARB_vertex_array_object")             \
    X(glBufferData, void,                                                                           \
      (std::uint32_t target, ::kivo::GLsizeiptr size, const void* data, std::uint32_t usage), 15,  \
      "")                                                                                           \
    X(glBufferSubData, void,                                                                        \
      (std::uint32_t target, ::kivo::GLintptr offset, ::kivo::GLsizeiptr size, const void* data),   \
      15, "")                                                                                       \
    X(glCompileShader, void, (std::uint32_t shader), 20, "")                                        \
    X(glCreateProgram, std::uint32_t, (), 20, "")                                                   \
    X(glCreateShader, std::uint32_t, (std::uint32_t type), 20, "")                                  \
    X(glDeleteBuffers, void, (std::int32_t n, const std::uint32_t* buffers), 15, "")                \
    X(glDeleteShader, void, (std::uint32_t shader), 20, "")                                         \
    X(glDeleteVertexArrays, void, (std::int32_t n, const std::uint32_t* arrays), 30,                \
      "GL_ARB_vertex_array_object")                                                                 \
    X(glDisableVertexAttribArray, void, (std::uint32_t index), 20, "")                              \
    X(glEnableVertexAttribArray, void, (std::uint32_t index), 20, "")                               \
    X(glFramebufferRenderbuffer, void,                                                              \
      (std::uint32_t target, std::uint32_t attachment, std::uint32_t renderbuffertarget,            \
       std::uint32_t renderbuffer),                                                                 \
      30, "GL_ARB_framebuffer_object")                                                              \
    X(glFramebufferTexture2DEXT, void,                                                              \
      (std::uint32_t target, std::uint32_t attachment, std::uint32_t textarget,                     \
       std::uint32_t texture, std::int32_t level),                                                  \
      0, "GL_EXT_framebuffer_object")                                                               \
    X(glGenBuffers, void, (std::int32_t n, std::uint32_t* buffers), 15, "")                         \
    X(glGenFramebuffersEXT, void, (std::int32_t n, std::uint32_t* framebuffers), 0,                 \
      "GL_EXT_framebuffer_object")                                                                  \
    X(glGenRenderbuffers, void, (std::int32_t n, std::uint32_t* renderbuffers), 30,                 \
      "GL_ARB_framebuffer_object")                                                                  \
    X(glGenVertexArrays, void, (std::int32_t n, std::uint32_t* arrays), 30,                         \
      "GL_ARB_vertex_array_object")                                                                 \
    X(glGetAttribLocation, std::int32_t, (std::uint32_t program, const char* name), 20, "")         \
    X(glGetProgramiv, void, (std::uint32_t program, std::uint32_t pname, std::int32_t* params),     \
      20, "")                                                                                       \
    X(glGetShaderiv, void, (std::uint32_t shader, std::uint32_t pname, std::int32_t* params), 20,   \
      "")                                                                                           \
    X(glGetShaderInfoLog, void,                                                                     \
      (std::uint32_t shader, std::int32_t bufSize, std::int32_t* length, char* infoLog), 20, "")    \
    X(glGetUniformLocation, std::int32_t, (std::uint32_t program, const char* name), 20, "")        \
    X(glLinkProgram, void, (std::uint32_t program), 20, "")                                         \
    X(glRenderbufferStorage, void,                                                                  \
      (std::uint32_t target, std::uint32_t internalformat, std::int32_t width,                      \
       std::int32_t height),                                                                        \
      30, "GL_ARB_framebuffer_object")                                                              \
    X(glShaderSource, void,                                                                         \
      (std::uint32_t shader, std::int32_t count, const char* const* string,                         \
       const std::int32_t* length),                                                                 \
      20, "")                                                                                       \
    X(glUniform1i, void, (std::int32_t location, std::int32_t v0), 20, "")                          \
    X(glUniform3fv, void, (std::int32_t location, std::int32_t count, const float* value), 20, "")  \
    X(glUniform4fv, void, (std::int32_t location, std::int32_t count, const float* value), 20, "")  \
    X(glUniformMatrix4fv, void,                                                                     \
      (std::int32_t location, std::int32_t count, std::uint8_t transpose, const float* value), 20,  \
      "")                                                                                           \
    X(glUseProgram, void, (std::uint32_t program), 20, "")                                          \
    X(glVertexAttribPointer, void,                                                                  \
      (std::uint32_t index, std::int32_t size, std::uint32_t type, std::uint8_t normalized,         \
       std::int32_t stride, const void* pointer),                                                   \
      20, "")
// clang-format on

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::proc {
// One function-pointer type per row: kivo::proc::glUseProgram is the type of GL::glUseProgram.
#define KIVO_DETAIL_PROC_TYPE(name, result, params, core, extensions)                              \
    using name = result(KIVO_APIENTRY*) params;
// Each row becomes one alias, so the glUseProgram row turns into: using glUseProgram =
// void(KIVO_APIENTRY*) (std::uint32_t program); The row's params argument brings its own
// parentheses. They keep the commas of a long parameter list from splitting the macro arguments,
// and they serve as the parameter list of the function type, so an empty list must still be
// written (). The semicolon is part of the helper macro, which is why none follows this line. The
// core and extensions columns are accepted and dropped here, and changing them cannot alter a
// type.
KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_PROC_TYPE)
#undef KIVO_DETAIL_PROC_TYPE
} // namespace kivo::proc
// Pairs with the KIVO_DETAIL_EXPORT_BEGIN ahead of the namespace, so the two have to move
// together. KIVO_GL_ENTRY_POINTS is still defined past this point, since just the helper macro is
// undefined above. Code that includes this header can therefore expand the rows again with its own
// X, which must take all five arguments even if it uses only some. Rows may be expanded inside
// another namespace too: the pointer-sized types are spelled ::kivo::GLsizeiptr and
// ::kivo::GLintptr, and so resolve the same way everywhere.
KIVO_DETAIL_EXPORT_END
