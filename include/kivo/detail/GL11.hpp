// The OpenGL 1.1 and GLU functions that GL calls directly, declared in our own
// types. They are exported by libOpenGL and libGLU (linked by name), and these
// declarations match the system's C ABI: enumerants and bit masks are unsigned
// 32-bit, sizes and integers signed 32-bit, booleans and colour bytes unsigned
// 8-bit. Being extern "C", they name the same functions as the system headers,
// so a program may include both; they live in this namespace so that programs
// which do not include the system headers see no global gl* names.
#pragma once

#include <cstdint>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::detail::gl11 {

extern "C" {
// State, frame and queries.
void glAlphaFunc(std::uint32_t func, float ref);
void glBlendFunc(std::uint32_t sfactor, std::uint32_t dfactor);
void glClear(std::uint32_t mask);
void glClearColor(float red, float green, float blue, float alpha);
void glClearDepth(double depth);
void glDepthFunc(std::uint32_t func);
void glEnable(std::uint32_t cap);
std::uint8_t glIsEnabled(std::uint32_t cap);
void glLineWidth(float width);
void glViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void glFinish();
void glFlush();
void glGetFloatv(std::uint32_t pname, float* params);
void glGetIntegerv(std::uint32_t pname, std::int32_t* params);

// Immediate colour, lighting and rectangles.
void glColor3ub(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void glColor4ub(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
void glColor4fv(const float* v);
void glLightf(std::uint32_t light, std::uint32_t pname, float param);
void glLightfv(std::uint32_t light, std::uint32_t pname, const float* params);
void glRecti(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Fixed-function matrices.
void glMatrixMode(std::uint32_t mode);
void glLoadIdentity();
void glPushMatrix();
void glPopMatrix();
void glRotatef(float angle, float x, float y, float z);
void glScalef(float x, float y, float z);
void glTranslatef(float x, float y, float z);
void glOrtho(double left, double right, double bottom, double top, double zNear, double zFar);

// Client-side arrays and drawing.
void glEnableClientState(std::uint32_t array);
void glDisableClientState(std::uint32_t array);
void glVertexPointer(std::int32_t size, std::uint32_t type, std::int32_t stride,
                     const void* pointer);
void glColorPointer(std::int32_t size, std::uint32_t type, std::int32_t stride,
                    const void* pointer);
void glNormalPointer(std::uint32_t type, std::int32_t stride, const void* pointer);
void glTexCoordPointer(std::int32_t size, std::uint32_t type, std::int32_t stride,
                       const void* pointer);
void glInterleavedArrays(std::uint32_t format, std::int32_t stride, const void* pointer);
void glDrawArrays(std::uint32_t mode, std::int32_t first, std::int32_t count);
void glDrawElements(std::uint32_t mode, std::int32_t count, std::uint32_t type,
                    const void* indices);

// Textures.
void glGenTextures(std::int32_t n, std::uint32_t* textures);
void glDeleteTextures(std::int32_t n, const std::uint32_t* textures);
void glBindTexture(std::uint32_t target, std::uint32_t texture);
void glTexParameteri(std::uint32_t target, std::uint32_t pname, std::int32_t param);
void glTexImage2D(std::uint32_t target, std::int32_t level, std::int32_t internalformat,
                  std::int32_t width, std::int32_t height, std::int32_t border,
                  std::uint32_t format, std::uint32_t type, const void* pixels);
void glTexSubImage2D(std::uint32_t target, std::int32_t level, std::int32_t xoffset,
                     std::int32_t yoffset, std::int32_t width, std::int32_t height,
                     std::uint32_t format, std::uint32_t type, const void* pixels);

// GLU.
void gluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
               double centerZ, double upX, double upY, double upZ);
}

} // namespace kivo::detail::gl11
KIVO_DETAIL_EXPORT_END
