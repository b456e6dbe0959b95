// Types that OpenGL commands take beside integers, floats and pointers, and
// the calling convention of every OpenGL function.
#pragma once

#include <cstdint>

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
