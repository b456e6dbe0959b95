// Choosing an EGL config for a pixel format request.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <span>
#include <vector>

#include "context/PixelFormat.hpp"

namespace kivo::detail {

// The attributes of one EGL config that matter for the choice.
struct ConfigTraits {
    EGLint id = 0;
    EGLint red = 0, green = 0, blue = 0, alpha = 0;
    EGLint bufferSize = 0;
    EGLint depth = 0, stencil = 0;
    EGLint samples = 0, sampleBuffers = 0;
    EGLint caveat = EGL_NONE;
    EGLint colorBufferType = EGL_RGB_BUFFER;
    EGLint renderableType = 0;
    EGLint surfaceType = 0;
    EGLint nativeVisualId = 0;
};

// A pixel format request in EGL terms.
struct ConfigRequest {
    EGLint channelBits = 8; // exactly this many bits for red, green and blue
    EGLint colorBits = 32;  // preferred total colour buffer size
    EGLint minDepth = 24;
    EGLint minStencil = 1;
    EGLint surfaceType = EGL_WINDOW_BIT;
    EGLint nativeVisualId = 0; // required visual for X11 windows; 0: any
    EGLint minSamples = 0;     // 0: no multisampling; else at least this many samples
};

// The EGL request for `request`, drawn into surfaces of type `surfaceType`.
ConfigRequest ConfigRequestFor(const PixelFormatDescriptor& request, EGLint surfaceType,
                               EGLint nativeVisualId) noexcept;

// The id of the best config for `request` among `candidates`, or 0 when none fits.
// A fit has OpenGL support, the surface type, RGB colour with exactly the
// channel bits, no multisampling (or at least minSamples samples), at least the
// depth and stencil bits and, when given, the visual. Among fits: the fewest
// samples, the colour buffer size asked for, then the fewest extra depth and
// stencil bits, then no caveat, then the lowest id.
EGLint ChooseConfigId(std::span<const ConfigTraits> candidates,
                      const ConfigRequest& request) noexcept;

// The traits of every config of `display`.
std::vector<ConfigTraits> ReadConfigs(EGLDisplay display);

// The config of `display` with id `id`, or null.
EGLConfig FindConfig(EGLDisplay display, EGLint id) noexcept;

} // namespace kivo::detail
