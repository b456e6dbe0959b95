// Types that OpenGL commands take beside integers, floats and pointers.
#pragma once

#include <cstdint>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// The callback types of the debug-output commands (GLDEBUGPROC, GLDEBUGPROCAMD)
// and of glGetVkProcAddrNV (GLVULKANPROCNV), in our own types.
using DebugProc = void (*)(std::uint32_t source, std::uint32_t type, std::uint32_t id,
                           std::uint32_t severity, std::int32_t length, const char* message,
                           const void* userParam);
using DebugProcAMD = void (*)(std::uint32_t id, std::uint32_t category, std::uint32_t severity,
                              std::int32_t length, const char* message, void* userParam);
using VulkanProcNV = void (*)();

} // namespace kivo
KIVO_DETAIL_EXPORT_END
