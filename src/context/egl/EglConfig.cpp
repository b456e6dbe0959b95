/*
 * Turns a pixel format request into EGL terms and picks the config that suits it. ReadConfigs
 * copies the attributes of the display's configs into plain structs, ChooseConfigId filters and
 * ranks those without calling EGL, and FindConfig turns the chosen id back into a handle. An id of
 * 0 means no config throughout, and FindConfig answers it with null.
 */
#include "context/egl/EglConfig.hpp"

#include <algorithm>
#include <tuple>

namespace kivo::detail {

ConfigRequest ConfigRequestFor(const PixelFormatDescriptor& request, EGLint surfaceType,
                               EGLint nativeVisualId) noexcept {
    // minSamples keeps its default of 0, so the result asks for no multisampling unless the caller
    // raises it.
    ConfigRequest out;
    // Explicit channel bits win over the colour depth, and the largest of the three is used for
    // all. With none given, 24 colour bits mean 8 per channel and 15 mean 15 / 3 = 5.
    const int perChannel = std::max({request.cRedBits, request.cGreenBits, request.cBlueBits});
    // A colour depth of 24 or 32 bits (with or without alpha) means 8 bits per channel.
    out.channelBits =
        perChannel != 0 ? perChannel : (request.cColorBits >= 24 ? 8 : request.cColorBits / 3);
    out.colorBits = request.cColorBits;
    out.minDepth = request.cDepthBits;
    out.minStencil = request.cStencilBits;
    out.surfaceType = surfaceType;
    out.nativeVisualId = nativeVisualId;
    return out;
}

namespace {

bool Fits(const ConfigTraits& c, const ConfigRequest& r) noexcept {
    return (c.renderableType & EGL_OPENGL_BIT) != 0 && (c.surfaceType & r.surfaceType) != 0 &&
           c.colorBufferType == EGL_RGB_BUFFER && c.red == r.channelBits &&
           c.green == r.channelBits && c.blue == r.channelBits &&
           (r.minSamples == 0 ? c.samples == 0 && c.sampleBuffers == 0
                              : c.sampleBuffers != 0 && c.samples >= r.minSamples) &&
           c.depth >= r.minDepth && c.stencil >= r.minStencil &&
           c.caveat != EGL_NON_CONFORMANT_CONFIG &&
           (r.nativeVisualId == 0 || c.nativeVisualId == r.nativeVisualId);
}

// Smaller is better.
auto Rank(const ConfigTraits& c, const ConfigRequest& r) noexcept {
    // Tuples compare from left to right, and false sorts before true. The differences are never
    // negative, because only configs that passed Fits are ranked. For a minimum depth of 24, a
    // depth of 24 gives 0 and beats 32, which gives 8, whatever their stencil bits. The id comes
    // last to settle ties, so the order of the candidates does not matter.
    return std::make_tuple(c.samples, c.bufferSize != r.colorBits, c.depth - r.minDepth,
                           c.stencil - r.minStencil, c.caveat != EGL_NONE, c.id);
}

} // namespace

EGLint ChooseConfigId(std::span<const ConfigTraits> candidates,
                      const ConfigRequest& request) noexcept {
    const ConfigTraits* best = nullptr;
    for (const ConfigTraits& c : candidates) {
        if (Fits(c, request) && (best == nullptr || Rank(c, request) < Rank(*best, request))) {
            best = &c;
        }
    }
    return best != nullptr ? best->id : 0;
}

std::vector<ConfigTraits> ReadConfigs(EGLDisplay display) {
    EGLint count = 0;
    if (eglGetConfigs(display, nullptr, 0, &count) != EGL_TRUE || count <= 0) {
        return {};
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    // This call sets count to the number of handles actually written, which may be lower than
    // before; the loop below relies on it.
    if (eglGetConfigs(display, configs.data(), count, &count) != EGL_TRUE) {
        return {};
    }
    std::vector<ConfigTraits> out;
    out.reserve(static_cast<std::size_t>(count));
    for (EGLint i = 0; i < count; ++i) {
        const EGLConfig config = configs[static_cast<std::size_t>(i)];
        ConfigTraits t;
        const std::tuple<EGLint, EGLint*> attributes[] = {
            {EGL_CONFIG_ID, &t.id},
            {EGL_RED_SIZE, &t.red},
            {EGL_GREEN_SIZE, &t.green},
            {EGL_BLUE_SIZE, &t.blue},
            {EGL_ALPHA_SIZE, &t.alpha},
            {EGL_BUFFER_SIZE, &t.bufferSize},
            {EGL_DEPTH_SIZE, &t.depth},
            {EGL_STENCIL_SIZE, &t.stencil},
            {EGL_SAMPLES, &t.samples},
            {EGL_SAMPLE_BUFFERS, &t.sampleBuffers},
            {EGL_CONFIG_CAVEAT, &t.caveat},
            {EGL_COLOR_BUFFER_TYPE, &t.colorBufferType},
            {EGL_RENDERABLE_TYPE, &t.renderableType},
            {EGL_SURFACE_TYPE, &t.surfaceType},
            {EGL_NATIVE_VISUAL_ID, &t.nativeVisualId},
        };
        bool ok = true;
        for (const auto& [attribute, value] : attributes) {
            // After one failed query the rest are skipped and the config is left out, so no
            // half-read traits reach the choice.
            ok = ok && eglGetConfigAttrib(display, config, attribute, value) == EGL_TRUE;
        }
        if (ok) {
            out.push_back(t);
        }
    }
    return out;
}

EGLConfig FindConfig(EGLDisplay display, EGLint id) noexcept {
    if (id <= 0) {
        return nullptr;
    }
    // EGL ignores all other attributes when EGL_CONFIG_ID is given, so its default criteria cannot
    // filter this config out.
    const EGLint attributes[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE || count != 1) {
        return nullptr;
    }
    return config;
}

} // namespace kivo::detail
