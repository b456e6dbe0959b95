// GL::Init, the entry-point table and the binding on a real headless context.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "context/egl/EglWindowSystem.hpp"
#include "support/EglContextProbes.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;

namespace {

// Every field of the entry-point table, by name.
struct Field {
    const char* name;
    bool loaded;
};

// The macro list expands to one Field per entry point, and each pointer is tested when this runs.
// The result is a snapshot, so call it again after anything that reloads the table.
std::vector<Field> Fields() {
    return {
#define KIVO_TEST_FIELD(name, result, params, core, extensions) Field{#name, GL::name != nullptr},
        KIVO_GL_ENTRY_POINTS(KIVO_TEST_FIELD)
#undef KIVO_TEST_FIELD
    };
}

std::size_t Loaded() {
    std::size_t count = 0;
    for (const Field& f : Fields()) {
        count += f.loaded ? 1 : 0;
    }
    return count;
}

class Headless : public kivo::testing::HeadlessTest {};

TEST_F(Headless, InitGivesACurrentContextAndFillsEveryEntryPoint) {
    // Element 1 of Init's result is the EGL context handle as an integer, hence the cast.
    EXPECT_EQ(eglGetCurrentContext(), reinterpret_cast<EGLContext>(InitResult()[1]));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(std::string(version).substr(0, 3), "3.0") << version;
    for (const Field& f : Fields()) {
        EXPECT_TRUE(f.loaded) << f.name;
    }
    // Adding an entry point to the list means raising this 36 and the two in the release test
    // below.
    EXPECT_EQ(Fields().size(), 36u);
}

TEST_F(Headless, OffscreenWindowsUseTheSurfacelessPlatformWithAnEightBitConfig) {
    const auto& system = kivo::detail::EglWindowSystem::Instance();
    EXPECT_EQ(system.UsedOffscreenPlatform(), kivo::detail::OffscreenPlatform::SurfacelessMesa);
    kivo::testing::ExpectRequestedConfigBits();
    // The pfd asks for 32 colour bits: the offscreen config has 8 bits of alpha.
    EXPECT_EQ(kivo::testing::CurrentConfigAttribute(EGL_BUFFER_SIZE), 32);
}

TEST_F(Headless, ReleasingTheContextNullsTheTableAndASecondInitRefillsIt) {
    ASSERT_EQ(Loaded(), 36u);
    EXPECT_TRUE(GL::MakeCurrent());
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // With no context current, this reload finds nothing to load and leaves null pointers. The
    // count is checked only after it, not straight after the release.
    GL::GetProcAddress();
    EXPECT_EQ(Loaded(), 0u);

    const auto again = GL::Init(Window().Handle());
    EXPECT_NE(again[0], 0);
    EXPECT_NE(again[1], 0);
    // The handles are sure to differ only if the first context still exists while the second is
    // made, since a freed address could be reused.
    EXPECT_NE(again[1], InitResult()[1]) << "a second Init makes a second context";
    EXPECT_EQ(eglGetCurrentContext(), reinterpret_cast<EGLContext>(again[1]));
    EXPECT_EQ(Loaded(), 36u);
}

TEST_F(Headless, ClearedColourReadsBackAfterSwapBuffers) {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(GL::SwapBuffers());
    unsigned char pixel[4] = {};
    // Reading after the swap also checks that the swap left the drawn picture readable.
    glReadPixels(10, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

class WideHeadless : public kivo::testing::HeadlessTest {
protected:
    // Unequal sides make a swapped width and height show up.
    WideHeadless() : HeadlessTest(200, 30) {}
};

TEST_F(WideHeadless, TheSurfaceHasTheWindowsSize) {
    EXPECT_EQ(Window().Width(), 200);
    EXPECT_EQ(Window().Height(), 30);
    // GL sets the viewport to the surface's size when a context is first made current, so this
    // reads the size without asking EGL.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 30);
}

} // namespace
