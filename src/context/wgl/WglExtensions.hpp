// The WGL extension functions and attribute values the WGL backend uses, in
// our own declarations (values from the WGL_ARB_pixel_format, WGL_ARB_pbuffer
// and WGL_ARB_create_context specifications). Only WGL backend files include it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "context/WindowSystem.hpp"

namespace kivo::detail::wgl {

// WGL_ARB_pixel_format
inline constexpr int kDrawToWindow = 0x2001;
inline constexpr int kSupportOpenGL = 0x2010;
inline constexpr int kDoubleBuffer = 0x2011;
inline constexpr int kPixelType = 0x2013;
inline constexpr int kTypeRgba = 0x202B;
inline constexpr int kColorBits = 0x2014;
inline constexpr int kRedBits = 0x2015;
inline constexpr int kGreenBits = 0x2017;
inline constexpr int kBlueBits = 0x2019;
inline constexpr int kAlphaBits = 0x201B;
inline constexpr int kDepthBits = 0x2022;
inline constexpr int kStencilBits = 0x2023;
inline constexpr int kSampleBuffers = 0x2041; // WGL_ARB_multisample
inline constexpr int kSamples = 0x2042;
inline constexpr int kFramebufferSrgbCapable = 0x20A9; // WGL_ARB_framebuffer_sRGB
// WGL_ARB_pbuffer
inline constexpr int kDrawToPbuffer = 0x202D;
inline constexpr int kMaxPbufferPixels = 0x202E;
inline constexpr int kMaxPbufferWidth = 0x202F;
inline constexpr int kMaxPbufferHeight = 0x2030;
// WGL_ARB_create_context, WGL_ARB_create_context_profile
inline constexpr int kContextMajorVersion = 0x2091;
inline constexpr int kContextMinorVersion = 0x2092;
inline constexpr int kContextFlags = 0x2094;
inline constexpr int kContextProfileMask = 0x9126;
inline constexpr int kContextDebugBit = 0x0001;
inline constexpr int kContextCoreProfileBit = 0x0001;
inline constexpr int kContextCompatibilityProfileBit = 0x0002;

// An HPBUFFERARB, kept as an opaque pointer.
using Pbuffer = void*;

using GetExtensionsStringArbProc = const char*(WINAPI*)(HDC hdc);
using GetPixelFormatAttribivProc = BOOL(WINAPI*)(HDC hdc, int format, int layer, UINT count,
                                                 const int* attributes, int* values);
using CreatePbufferProc = Pbuffer(WINAPI*)(HDC hdc, int format, int width, int height,
                                           const int* attributes);
using GetPbufferDcProc = HDC(WINAPI*)(Pbuffer pbuffer);
using ReleasePbufferDcProc = int(WINAPI*)(Pbuffer pbuffer, HDC hdc);
using DestroyPbufferProc = BOOL(WINAPI*)(Pbuffer pbuffer);
using ChoosePixelFormatProc = BOOL(WINAPI*)(HDC hdc, const int* intAttributes,
                                            const FLOAT* floatAttributes, UINT maxFormats,
                                            int* formats, UINT* count);
using CreateContextAttribsProc = HGLRC(WINAPI*)(HDC hdc, HGLRC share, const int* attributes);

// wglGetProcAddress answers a name it does not have with null, but some drivers
// return the small values 1, 2, 3 or -1 instead: all of these mean "none".
constexpr bool IsNoAddress(std::intptr_t value) noexcept {
    return value == 0 || value == 1 || value == 2 || value == 3 || value == -1;
}

// wglGetProcAddress, with those failure values made null.
inline ProcAddress LookUp(const char* name) noexcept {
    // PROC to the generic function type first: GCC casts onwards without a warning.
    const auto found = reinterpret_cast<ProcAddress>(wglGetProcAddress(name));
    return IsNoAddress(reinterpret_cast<std::intptr_t>(found)) ? nullptr : found;
}

// The same, cast to the function's own type.
template <typename Proc>
Proc LookUpAs(const char* name) noexcept {
    return reinterpret_cast<Proc>(LookUp(name));
}

} // namespace kivo::detail::wgl
