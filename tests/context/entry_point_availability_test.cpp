// Whether a context offers a listed function: by the core version that made
// that exact name core, or by an extension that defines that exact name.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "context/EglWindowSystem.hpp"
#include "context/EntryPoints.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;
using kivo::detail::ContextFeatures;
using kivo::detail::FindEntryPoint;
using kivo::detail::Offers;

namespace {

bool OffersName(const ContextFeatures& features, const char* name) {
    const auto* row = FindEntryPoint(name);
    EXPECT_NE(row, nullptr) << name;
    return row != nullptr && Offers(features, *row);
}

TEST(Availability, ParsesTheLeadingVersionOfGlVersionStrings) {
    struct Case {
        const char* text;
        int version;
    };
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 45},
        {"2.1 Mesa 22.3.6", 21},
        {"1.4", 14},
        {"3.0.1 vendor", 30},
        {"", 0},
        {"OpenGL", 0},
        {"4", 0},
        {"4.", 0},
        {"0.9", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kivo::detail::ParseGlVersion(c.text), c.version) << '"' << c.text << '"';
    }
}

TEST(Availability, FollowsTheCoreVersionThatIntroducedTheExactName) {
    const ContextFeatures gl14{14, " "};
    EXPECT_TRUE(OffersName(gl14, "glActiveTexture")); // 1.3
    EXPECT_FALSE(OffersName(gl14, "glBindBuffer"));   // 1.5
    EXPECT_FALSE(OffersName(gl14, "glUseProgram"));   // 2.0

    const ContextFeatures gl21{21, " "};
    EXPECT_TRUE(OffersName(gl21, "glBindBuffer"));
    EXPECT_TRUE(OffersName(gl21, "glUseProgram"));
    EXPECT_FALSE(OffersName(gl21, "glBindVertexArray")); // 3.0
    EXPECT_FALSE(OffersName(gl21, "glBindRenderbuffer"));

    const ContextFeatures gl30{30, " "};
    EXPECT_TRUE(OffersName(gl30, "glBindVertexArray"));
    EXPECT_TRUE(OffersName(gl30, "glRenderbufferStorage"));
    // The EXT names were never made core: no version is enough.
    const ContextFeatures gl46{46, " "};
    EXPECT_FALSE(OffersName(gl46, "glBindFramebufferEXT"));
    EXPECT_FALSE(OffersName(gl46, "glGenFramebuffersEXT"));
}

TEST(Availability, AnExtensionCountsOnlyWhenItDefinesThatExactName) {
    const ContextFeatures withExt{21, " GL_EXT_framebuffer_object GL_ARB_vertex_array_object "};
    EXPECT_TRUE(OffersName(withExt, "glBindFramebufferEXT"));
    EXPECT_TRUE(OffersName(withExt, "glBindVertexArray"));
    // GL_EXT_framebuffer_object defines glBindRenderbufferEXT, not glBindRenderbuffer.
    EXPECT_FALSE(OffersName(withExt, "glBindRenderbuffer"));

    const ContextFeatures arbFbo{21, " GL_ARB_framebuffer_object "};
    EXPECT_TRUE(OffersName(arbFbo, "glBindRenderbuffer"));
    EXPECT_FALSE(OffersName(arbFbo, "glBindFramebufferEXT"));

    // Names are whole words: a longer name that starts the same does not count.
    const ContextFeatures prefix{21,
                                 " GL_EXT_framebuffer_object_extra GL_ARB_vertex_array_objects "};
    EXPECT_FALSE(OffersName(prefix, "glBindFramebufferEXT"));
    EXPECT_FALSE(OffersName(prefix, "glBindVertexArray"));
}

TEST(Availability, OnlyListedNamesAreFoundAndOnlyExactly) {
    EXPECT_EQ(FindEntryPoint("glBindFramebuffer"), nullptr);
    EXPECT_EQ(FindEntryPoint("glBindRenderbufferEXT"), nullptr);
    EXPECT_EQ(FindEntryPoint("gluseprogram"), nullptr);
    EXPECT_NE(FindEntryPoint("glBindFramebufferEXT"), nullptr);
    EXPECT_EQ(kivo::detail::kEntryPointRows.size(), 36u);
}

TEST(Availability, WithoutACurrentContextTheLookupGivesNull) {
    auto& system = kivo::detail::EglWindowSystem::Instance();
    ASSERT_TRUE(system.MakeCurrent(0, 0));
    EXPECT_EQ(system.GetProcAddress("glUseProgram"), nullptr);
    EXPECT_EQ(system.GetProcAddress("wglSwapIntervalEXT"), nullptr);
    GL::GetProcAddress();
    EXPECT_EQ(GL::glUseProgram, nullptr);
    EXPECT_EQ(GL::glActiveTexture, nullptr);
}

class RealLookup : public kivo::testing::HeadlessTest {};

TEST_F(RealLookup, AnswersOnlyListedNamesAndTheSwapControl) {
    auto& system = kivo::detail::EglWindowSystem::Instance();
    EXPECT_NE(system.GetProcAddress("wglSwapIntervalEXT"), nullptr);
    EXPECT_NE(system.GetProcAddress("glUseProgram"), nullptr);
    // eglGetProcAddress would give a stub for these; the lookup does not.
    EXPECT_EQ(system.GetProcAddress("glNoSuchFunction"), nullptr);
    EXPECT_EQ(system.GetProcAddress("glBindFramebuffer"), nullptr);
    EXPECT_EQ(system.GetProcAddress(nullptr), nullptr);
    GL::SwapIntervalEXT(0);
    EXPECT_TRUE(GL::SwapBuffers());
}

// A real context of a lower version: Mesa reports the version set in
// MESA_GL_VERSION_OVERRIDE (read when its first context is made).
class OpenGL14Context : public kivo::testing::HeadlessTest {
protected:
    OpenGL14Context() { setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1); }
    ~OpenGL14Context() override { unsetenv("MESA_GL_VERSION_OVERRIDE"); }
};

TEST_F(OpenGL14Context, LeavesTheFieldsItDoesNotOfferNull) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version.starts_with("1.4")) {
        GTEST_SKIP() << "the version override applies only to a process's first context; got "
                     << version;
    }
    const std::string extensions =
        std::string(" ") + reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) + " ";
    auto has = [&](const char* name) {
        return extensions.find(std::string(" ") + name + " ") != std::string::npos;
    };
    EXPECT_NE(GL::glActiveTexture, nullptr);
    EXPECT_EQ(GL::glBindBuffer, nullptr);
    EXPECT_EQ(GL::glGenBuffers, nullptr);
    EXPECT_EQ(GL::glUseProgram, nullptr);
    EXPECT_EQ(GL::glCreateShader, nullptr);
    EXPECT_EQ(GL::glVertexAttribPointer, nullptr);
    EXPECT_EQ(GL::glBindVertexArray != nullptr, has("GL_ARB_vertex_array_object"));
    EXPECT_EQ(GL::glBindRenderbuffer != nullptr, has("GL_ARB_framebuffer_object"));
    EXPECT_EQ(GL::glBindFramebufferEXT != nullptr, has("GL_EXT_framebuffer_object"));
}

} // namespace
