// The OpenGL 1.1 functions the bitmap and framebuffer transfers call directly,
// declared in our own types (exported by libOpenGL, linked by name).
#pragma once

#include <cstdint>

namespace kivo::detail::gl11 {

extern "C" {
void glGetIntegerv(std::uint32_t pname, std::int32_t* params);
void glPixelStorei(std::uint32_t pname, std::int32_t param);
void glTexParameteri(std::uint32_t target, std::uint32_t pname, std::int32_t param);
void glTexImage2D(std::uint32_t target, std::int32_t level, std::int32_t internalformat,
                  std::int32_t width, std::int32_t height, std::int32_t border,
                  std::uint32_t format, std::uint32_t type, const void* pixels);
void glTexSubImage2D(std::uint32_t target, std::int32_t level, std::int32_t xoffset,
                     std::int32_t yoffset, std::int32_t width, std::int32_t height,
                     std::uint32_t format, std::uint32_t type, const void* pixels);
void glReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::uint32_t format, std::uint32_t type, void* pixels);
}

} // namespace kivo::detail::gl11
