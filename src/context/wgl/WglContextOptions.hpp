// GL::Init with ContextOptions on WGL: pixel formats through
// WGL_ARB_pixel_format, contexts through WGL_ARB_create_context.
#pragma once

#include <cstdint>
#include <string>

#include "kivo/GL.hpp"

struct HDC__;

namespace kivo::detail {

// The first pixel format of `hdc`'s device that draws to a window (or, for
// `pbuffer`, to a pbuffer) with 8 bits a channel, 24 depth and 1 stencil bit,
// double-buffered, and the samples and sRGB `options` ask for; 0 when there is
// none, with `why` saying what was asked or what the driver lacks.
std::int32_t ChooseFormatWith(HDC__* hdc, bool pbuffer, const ContextOptions& options,
                              std::string& why);

// A context of `hdc`'s pixel format with the version, profile and debug flag of
// `options`, sharing with options.shareWith; null when the driver has none, with `why` saying what
// was asked and what the driver offers.
void* CreateContextWithOptions(HDC__* hdc, const ContextOptions& options, std::string& why);

} // namespace kivo::detail
