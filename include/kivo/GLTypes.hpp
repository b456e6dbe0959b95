// The types OpenGL commands take, in our own spelling: the C names (GLuint,
// GLenum, GLsizeiptr, ...) as aliases of the fixed-width types the operations
// of GL are declared with, the callback types, and the calling convention of
// every OpenGL function.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <cstdint>
#include <type_traits>

#include "kivo/detail/Visibility.hpp"

// The calling convention of OpenGL functions, of pointers to them and of the
// callbacks OpenGL calls: __stdcall on 32-bit Windows (opengl32 exports
// _glClear@4), the platform's C convention everywhere else. A program that
// hands OpenGL a debug callback declares it with this macro:
//   void KIVO_APIENTRY OnMessage(std::uint32_t source, ...);
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define KIVO_APIENTRY __stdcall
#else
#define KIVO_APIENTRY
#endif

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// The C type names of OpenGL, so that declarations from C code keep their
// spelling (`kivo::GLuint vbo = GL::CreateBuffer();`). Aliases, not macros:
// where the system's <GL/gl.h> is also included they name the same types, so
// `using namespace kivo;` beside it is no ambiguity (GLsync aside, which C
// declares as a pointer to an opaque struct and kivo as void*).
using GLenum = std::uint32_t;
using GLboolean = std::uint8_t;
using GLbitfield = std::uint32_t;
using GLvoid = void;
using GLbyte = std::int8_t;
using GLubyte = std::uint8_t;
using GLshort = std::int16_t;
using GLushort = std::uint16_t;
using GLint = std::int32_t;
using GLuint = std::uint32_t;
using GLsizei = std::int32_t;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLchar = char;
using GLhalf = std::uint16_t;
using GLfixed = std::int32_t;
// Pointer-sized byte offsets and sizes, as the system headers spell them: long
// where long is as wide as an address (64-bit Linux and both 32-bit targets,
// where std::intptr_t is int), long long on 64-bit Windows.
using GLintptr = std::conditional_t<sizeof(long) == sizeof(void*), long, std::intptr_t>;
using GLsizeiptr = GLintptr;
using GLint64 = std::int64_t;
using GLuint64 = std::uint64_t;
using GLsync = void*;

// The callback types of the debug-output commands (GLDEBUGPROC, GLDEBUGPROCAMD)
// and of glGetVkProcAddrNV (GLVULKANPROCNV), in our own types.
using DebugProc = void(KIVO_APIENTRY*)(std::uint32_t source, std::uint32_t type, std::uint32_t id,
                                       std::uint32_t severity, std::int32_t length,
                                       const char* message, const void* userParam);
using DebugProcAMD = void(KIVO_APIENTRY*)(std::uint32_t id, std::uint32_t category,
                                          std::uint32_t severity, std::int32_t length,
                                          const char* message, void* userParam);
using VulkanProcNV = void(KIVO_APIENTRY*)();

} // namespace kivo
KIVO_DETAIL_EXPORT_END
