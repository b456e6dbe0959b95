// The OpenGL 1.1 and GLU functions that GL calls directly, declared in our own
// types. They are exported by libOpenGL and libGLU (linked by name), and these
// declarations match the system's C ABI: enumerants and bit masks are unsigned
// 32-bit, sizes and integers signed 32-bit, booleans and colour bytes unsigned
// 8-bit, and the calling convention is the platform's (KIVO_APIENTRY). Being
// extern "C", they name the same functions as the system headers, so a program
// may include both; they live in this namespace so that programs which do not
// include the system headers see no global gl* names.
#pragma once

#include <cstdint>

#include "kivo/GLTypes.hpp"
#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::detail::gl11 {

extern "C" {
// State, frame and queries.
void KIVO_APIENTRY glAlphaFunc(std::uint32_t func, float ref);
void KIVO_APIENTRY glBlendFunc(std::uint32_t sfactor, std::uint32_t dfactor);
void KIVO_APIENTRY glClear(std::uint32_t mask);
void KIVO_APIENTRY glClearColor(float red, float green, float blue, float alpha);
void KIVO_APIENTRY glClearDepth(double depth);
void KIVO_APIENTRY glDepthFunc(std::uint32_t func);
void KIVO_APIENTRY glEnable(std::uint32_t cap);
std::uint8_t KIVO_APIENTRY glIsEnabled(std::uint32_t cap);
void KIVO_APIENTRY glLineWidth(float width);
void KIVO_APIENTRY glViewport(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height);
void KIVO_APIENTRY glFinish();
void KIVO_APIENTRY glFlush();
void KIVO_APIENTRY glGetFloatv(std::uint32_t pname, float* params);
void KIVO_APIENTRY glGetIntegerv(std::uint32_t pname, std::int32_t* params);

// Immediate colour, lighting and rectangles.
void KIVO_APIENTRY glColor3ub(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void KIVO_APIENTRY glColor4ub(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                              std::uint8_t alpha);
void KIVO_APIENTRY glColor4fv(const float* v);
void KIVO_APIENTRY glLightf(std::uint32_t light, std::uint32_t pname, float param);
void KIVO_APIENTRY glLightfv(std::uint32_t light, std::uint32_t pname, const float* params);
void KIVO_APIENTRY glRecti(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Fixed-function matrices.
void KIVO_APIENTRY glMatrixMode(std::uint32_t mode);
void KIVO_APIENTRY glLoadIdentity();
void KIVO_APIENTRY glPushMatrix();
void KIVO_APIENTRY glPopMatrix();
void KIVO_APIENTRY glRotatef(float angle, float x, float y, float z);
void KIVO_APIENTRY glScalef(float x, float y, float z);
void KIVO_APIENTRY glTranslatef(float x, float y, float z);
void KIVO_APIENTRY glOrtho(double left, double right, double bottom, double top, double zNear,
                           double zFar);

// Client-side arrays and drawing.
void KIVO_APIENTRY glEnableClientState(std::uint32_t array);
void KIVO_APIENTRY glDisableClientState(std::uint32_t array);
void KIVO_APIENTRY glVertexPointer(std::int32_t size, std::uint32_t type, std::int32_t stride,
                                   const void* pointer);
void KIVO_APIENTRY glColorPointer(std::int32_t size, std::uint32_t type, std::int32_t stride,
                                  const void* pointer);
void KIVO_APIENTRY glNormalPointer(std::uint32_t type, std::int32_t stride, const void* pointer);
void KIVO_APIENTRY glTexCoordPointer(std::int32_t size, std::uint32_t type, std::int32_t stride,
                                     const void* pointer);
void KIVO_APIENTRY glInterleavedArrays(std::uint32_t format, std::int32_t stride,
                                       const void* pointer);
void KIVO_APIENTRY glDrawArrays(std::uint32_t mode, std::int32_t first, std::int32_t count);
void KIVO_APIENTRY glDrawElements(std::uint32_t mode, std::int32_t count, std::uint32_t type,
                                  const void* indices);

// Textures.
void KIVO_APIENTRY glGenTextures(std::int32_t n, std::uint32_t* textures);
void KIVO_APIENTRY glDeleteTextures(std::int32_t n, const std::uint32_t* textures);
void KIVO_APIENTRY glBindTexture(std::uint32_t target, std::uint32_t texture);
void KIVO_APIENTRY glTexParameteri(std::uint32_t target, std::uint32_t pname, std::int32_t param);
void KIVO_APIENTRY glTexImage2D(std::uint32_t target, std::int32_t level,
                                std::int32_t internalformat, std::int32_t width,
                                std::int32_t height, std::int32_t border, std::uint32_t format,
                                std::uint32_t type, const void* pixels);
void KIVO_APIENTRY glTexSubImage2D(std::uint32_t target, std::int32_t level, std::int32_t xoffset,
                                   std::int32_t yoffset, std::int32_t width, std::int32_t height,
                                   std::uint32_t format, std::uint32_t type, const void* pixels);

// GLU.
void KIVO_APIENTRY gluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
                             double centerZ, double upX, double upY, double upZ);
}

} // namespace kivo::detail::gl11
KIVO_DETAIL_EXPORT_END
