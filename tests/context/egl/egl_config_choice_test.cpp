// The pixel format request and the choice of an EGL config for it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "context/PixelFormat.hpp"
#include "context/egl/EglConfig.hpp"

using kivo::detail::ChooseConfigId;
using kivo::detail::ConfigRequestFor;
using kivo::detail::ConfigTraits;

namespace {

TEST(PixelFormatRequest, IsTheFortyByteLittleEndianRecord) {
    // The whole record is compared, so every byte not set below must be zero.
    std::array<std::uint8_t, 40> bytes{};
    std::memcpy(bytes.data(), &kivo::detail::pfd, bytes.size());
    std::array<std::uint8_t, 40> expected{};
    // Fields wider than a byte are stored low byte first, so these small values show up only in
    // the first byte of their field.
    expected[0] = 40;   // nSize
    expected[2] = 1;    // nVersion
    // 0x25 is 0x20 + 0x04 + 0x01, one bit for each of the three flags.
    expected[4] = 0x25; // dwFlags: window, OpenGL, double buffer
    expected[9] = 32;   // cColorBits
    expected[23] = 24;  // cDepthBits
    expected[24] = 1;   // cStencilBits
    EXPECT_EQ(bytes, expected);
}

ConfigTraits Config(EGLint id, EGLint r, EGLint g, EGLint b, EGLint a, EGLint depth, EGLint stencil,
                    EGLint samples = 0) {
    ConfigTraits c;
    c.id = id;
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
    // 8-8-8-8 and 10-10-10-2 both add up to 32, so the total alone cannot tell them apart.
    c.bufferSize = r + g + b + a;
    c.depth = depth;
    c.stencil = stencil;
    c.samples = samples;
    c.sampleBuffers = samples > 0 ? 1 : 0;
    // Fits every request by default; tests narrow a single trait to rule a config out.
    c.renderableType = EGL_OPENGL_BIT | EGL_OPENGL_ES2_BIT;
    c.surfaceType = EGL_WINDOW_BIT | EGL_PBUFFER_BIT;
    c.nativeVisualId = 0x21;
    return c;
}

// The final 0 asks for no particular visual: configs with visual 0x21 still match it.
const auto kWindowRequest = ConfigRequestFor(kivo::detail::pfd, EGL_WINDOW_BIT, 0);

TEST(ConfigChoice, PassesOverTenBitAndMultisampledConfigsThatEglListsFirst) {
    // The order Mesa's eglChooseConfig gives: 10-bit first, multisampled early.
    const std::vector<ConfigTraits> configs = {
        Config(1, 10, 10, 10, 2, 24, 8), Config(2, 10, 10, 10, 2, 24, 8, 4),
        Config(3, 8, 8, 8, 8, 24, 8, 4), Config(4, 8, 8, 8, 8, 24, 8),
        Config(5, 8, 8, 8, 0, 24, 8),    Config(6, 16, 16, 16, 16, 24, 8),
    };
    // 1 and 2 are 10-bit and 3 is multisampled. Of the rest, 4 has exactly the 32 colour bits
    // requested, while 5 has 24 and 6 has 64.
    EXPECT_EQ(ChooseConfigId(configs, kWindowRequest), 4);
}

TEST(ConfigChoice, RequiresTheMinimumDepthAndStencil) {
    const std::vector<ConfigTraits> configs = {
        Config(1, 8, 8, 8, 8, 16, 8), Config(2, 8, 8, 8, 8, 24, 0), Config(3, 8, 8, 8, 8, 32, 8)};
    // 1 has 16 depth bits where 24 are needed and 2 has no stencil; 3 exceeds both minimums, which
    // is allowed.
    EXPECT_EQ(ChooseConfigId(configs, kWindowRequest), 3);
}

TEST(ConfigChoice, PrefersTheRequestedColourSizeThenTheLeastExtraDepthAndStencil) {
    const std::vector<ConfigTraits> configs = {
        Config(1, 8, 8, 8, 0, 24, 8), Config(2, 8, 8, 8, 8, 32, 8), Config(3, 8, 8, 8, 8, 24, 8)};
    // Colour is weighed first: 1 matches depth exactly but has only 24 colour bits. Then 3 beats
    // 2, which carries 8 extra depth bits.
    EXPECT_EQ(ChooseConfigId(configs, kWindowRequest), 3);
}

TEST(ConfigChoice, NeedsOpenGlTheSurfaceTypeAndTheWindowsVisual) {
    ConfigTraits esOnly = Config(1, 8, 8, 8, 8, 24, 8);
    esOnly.renderableType = EGL_OPENGL_ES2_BIT;
    ConfigTraits pbufferOnly = Config(2, 8, 8, 8, 8, 24, 8);
    pbufferOnly.surfaceType = EGL_PBUFFER_BIT;
    ConfigTraits otherVisual = Config(3, 8, 8, 8, 8, 24, 8);
    otherVisual.nativeVisualId = 0x99;
    ConfigTraits fits = Config(4, 8, 8, 8, 0, 24, 8);
    const std::vector<ConfigTraits> configs = {esOnly, pbufferOnly, otherVisual, fits};

    // Visual 0x21 rules out 3, so 4 wins despite its 24 colour bits: colour size is a preference,
    // not a requirement.
    EXPECT_EQ(ChooseConfigId(configs, ConfigRequestFor(kivo::detail::pfd, EGL_WINDOW_BIT, 0x21)),
              4);
    // With pbuffers and any visual, 2 and 3 fit equally well, and the earlier one is taken.
    EXPECT_EQ(ChooseConfigId(configs, ConfigRequestFor(kivo::detail::pfd, EGL_PBUFFER_BIT, 0)), 2);
}

TEST(ConfigChoice, GivesZeroWhenNothingFits) {
    const std::vector<ConfigTraits> configs = {Config(1, 10, 10, 10, 2, 24, 8),
                                               Config(2, 8, 8, 8, 8, 24, 8, 4),
                                               Config(3, 5, 6, 5, 0, 24, 8)};
    // 10-bit, multisampled and 5-6-5 configs are turned down even when nothing better exists. An
    // empty list gives 0 as well.
    EXPECT_EQ(ChooseConfigId(configs, kWindowRequest), 0);
    EXPECT_EQ(ChooseConfigId({}, kWindowRequest), 0);
}

} // namespace
