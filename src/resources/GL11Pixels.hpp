// The OpenGL 1.1 pixel-transfer functions the read-backs and the pixel-store
// guard call beside those of kivo/detail/GL11.hpp, declared the same way in
// our own types (exported by libOpenGL, linked by name).
#pragma once

#include <cstdint>

#include "kivo/detail/GL11.hpp"

namespace kivo::detail::gl11 {

extern "C" {
const std::uint8_t* KIVO_APIENTRY glGetString(std::uint32_t name);
void KIVO_APIENTRY glPixelStorei(std::uint32_t pname, std::int32_t param);
void KIVO_APIENTRY glReadPixels(std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::uint32_t format, std::uint32_t type,
                                void* pixels);
std::uint8_t KIVO_APIENTRY glIsTexture(std::uint32_t texture);
void KIVO_APIENTRY glGetTexImage(std::uint32_t target, std::int32_t level, std::uint32_t format,
                                 std::uint32_t type, void* pixels);
void KIVO_APIENTRY glGetTexLevelParameteriv(std::uint32_t target, std::int32_t level,
                                            std::uint32_t pname, std::int32_t* params);
}

} // namespace kivo::detail::gl11
