// Whether a context offers a listed function: by the core version that made
// that exact name core, or by an extension that defines that exact name.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "context/egl/EglWindowSystem.hpp"
#include "gl/CommandTable.hpp"
#include "gl/ContextFeatures.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;
using kivo::detail::CommandCount;
using kivo::detail::ContextFeatures;
using kivo::detail::FindCommand;
using kivo::detail::Offers;

namespace {

// FindCommand answers CommandCount() for an unknown name. The EXPECT reports that but does not
// stop, so the return checks again before CommandAt is given an index past the end. Without the
// report, a misspelled name would pass as one the context does not offer.
bool OffersName(const ContextFeatures& features, const char* name) {
    const std::size_t command = FindCommand(name);
    EXPECT_NE(command, CommandCount()) << name;
    return command != CommandCount() && Offers(features, kivo::detail::CommandAt(command));
}

// Versions are written as major times ten plus minor, so 2.1 is 21. The false means that this is
// not a core profile.
ContextFeatures Compatibility(int version, std::string_view extensions = "") {
    return ContextFeatures(version, false, extensions);
}

// One digit on each side of the dot counts and what follows is ignored, so "3.0.1 vendor" gives
// 30. Text without a major and a minor number gives 0, and so does major version 0: "0.9" is 0,
// not 9.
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
    // No extensions are listed here, so the version alone decides: glActiveTexture came with 13,
    // which is not above 14, while glBindBuffer needs 15.
    const ContextFeatures gl14 = Compatibility(14);
    EXPECT_TRUE(OffersName(gl14, "glActiveTexture")); // 1.3
    EXPECT_FALSE(OffersName(gl14, "glBindBuffer"));   // 1.5
    EXPECT_FALSE(OffersName(gl14, "glUseProgram"));   // 2.0

    const ContextFeatures gl21 = Compatibility(21);
    EXPECT_TRUE(OffersName(gl21, "glBindBuffer"));
    EXPECT_TRUE(OffersName(gl21, "glUseProgram"));
    EXPECT_FALSE(OffersName(gl21, "glBindVertexArray")); // 3.0
    EXPECT_FALSE(OffersName(gl21, "glBindRenderbuffer"));

    const ContextFeatures gl30 = Compatibility(30);
    EXPECT_TRUE(OffersName(gl30, "glBindVertexArray"));
    EXPECT_TRUE(OffersName(gl30, "glRenderbufferStorage"));
    // The EXT names were never made core: no version is enough.
    const ContextFeatures gl46 = Compatibility(46);
    EXPECT_FALSE(OffersName(gl46, "glBindFramebufferEXT"));
    EXPECT_FALSE(OffersName(gl46, "glGenFramebuffersEXT"));
}

TEST(Availability, AnExtensionCountsOnlyWhenItDefinesThatExactName) {
    // Version 2.1 alone offers neither name, so the two true answers below can come only from the
    // extension list.
    const ContextFeatures withExt =
        Compatibility(21, "GL_EXT_framebuffer_object GL_ARB_vertex_array_object");
    EXPECT_TRUE(OffersName(withExt, "glBindFramebufferEXT"));
    EXPECT_TRUE(OffersName(withExt, "glBindVertexArray"));
    // GL_EXT_framebuffer_object defines glBindRenderbufferEXT, not glBindRenderbuffer.
    EXPECT_FALSE(OffersName(withExt, "glBindRenderbuffer"));

    const ContextFeatures arbFbo = Compatibility(21, "GL_ARB_framebuffer_object");
    // This extension defines the names without a suffix, the reverse of the EXT one above. Neither
    // stands in for the other, although both are about framebuffer objects.
    EXPECT_TRUE(OffersName(arbFbo, "glBindRenderbuffer"));
    EXPECT_FALSE(OffersName(arbFbo, "glBindFramebufferEXT"));

    // Names are whole words: a longer name that starts the same does not count.
    const ContextFeatures prefix =
        Compatibility(21, "GL_EXT_framebuffer_object_extra GL_ARB_vertex_array_objects");
    EXPECT_FALSE(OffersName(prefix, "glBindFramebufferEXT"));
    EXPECT_FALSE(OffersName(prefix, "glBindVertexArray"));
}

TEST(Availability, EveryRegistryCommandIsFoundAndOnlyExactly) {
    // An exact count, so adding or removing a command in the table means changing this number too.
    EXPECT_EQ(CommandCount(), 2972u);
    EXPECT_NE(FindCommand("glBindFramebuffer"), CommandCount());
    EXPECT_NE(FindCommand("glBindRenderbufferEXT"), CommandCount());
    EXPECT_NE(FindCommand("glAccum"), CommandCount()); // the first by name
    EXPECT_NE(FindCommand("glWindowRectanglesEXT"), CommandCount());
    // Wrong case, one letter short, unknown and empty: each gives CommandCount(), the index one
    // past the last command, which stands for not found.
    EXPECT_EQ(FindCommand("gluseprogram"), CommandCount());
    EXPECT_EQ(FindCommand("glUseProgra"), CommandCount());
    EXPECT_EQ(FindCommand("glNoSuchFunction"), CommandCount());
    EXPECT_EQ(FindCommand(""), CommandCount());
}

TEST(Availability, ACoreProfileLeavesOutWhatItRemoved) {
    const ContextFeatures core33(33, true, "GL_ARB_multitexture GL_ARB_imaging");
    const ContextFeatures compat33 = Compatibility(33, "GL_ARB_multitexture GL_ARB_imaging");
    // Removed in 3.2 core: immediate mode, the fixed-function matrices, client arrays.
    for (const char* removed :
         {"glBegin", "glLoadMatrixf", "glClientActiveTexture", "glWindowPos2d", "glColorTable"}) {
        EXPECT_FALSE(OffersName(core33, removed)) << removed;
        EXPECT_TRUE(OffersName(compat33, removed)) << removed;
    }
    // GL_ARB_imaging defines glColorTable only for a compatibility profile, while
    // GL_ARB_multitexture's own ARB names stay.
    EXPECT_TRUE(OffersName(core33, "glClientActiveTextureARB"));
    EXPECT_TRUE(OffersName(core33, "glDrawArraysInstanced"));
    // glGetPointerv: removed in 3.2 core, back in 4.3.
    EXPECT_FALSE(OffersName(core33, "glGetPointerv"));
    EXPECT_TRUE(OffersName(ContextFeatures(43, true, ""), "glGetPointerv"));
}

TEST(Availability, ReadsTheExtensionsOfAContextAsASortedSet) {
    // Out of order, with spaces in front, doubled and at the end. The expected list is sorted and
    // has no empty entry from the extra spaces.
    const ContextFeatures features(20, false, "  GL_B GL_A  GL_C ");
    EXPECT_EQ(features.extensions, (std::vector<std::string>{"GL_A", "GL_B", "GL_C"}));
    EXPECT_TRUE(features.HasExtension("GL_B"));
    // The start of a listed name and the empty string are no matches: an entry has to be equal as
    // a whole.
    EXPECT_FALSE(features.HasExtension("GL_"));
    EXPECT_FALSE(features.HasExtension(""));
}

TEST(Availability, WithoutACurrentContextTheLookupGivesNull) {
    auto& system = kivo::detail::EglWindowSystem::Instance();
    // Two zeros release the context. A test run earlier in the same process may have left one
    // current, which would make the lookups below succeed.
    ASSERT_TRUE(system.MakeCurrent(0, 0));
    EXPECT_EQ(system.GetProcAddress("glUseProgram"), nullptr);
    EXPECT_EQ(system.GetProcAddress("wglSwapIntervalEXT"), nullptr);
    // Fills the public function fields again from the current context. They may still hold
    // pointers from an earlier one, so without this call the two checks below would read old
    // values.
    GL::GetProcAddress();
    EXPECT_EQ(GL::glUseProgram, nullptr);
    EXPECT_EQ(GL::glActiveTexture, nullptr);
}

class RealLookup : public kivo::testing::HeadlessTest {};

TEST_F(RealLookup, AnswersOnlyListedNamesAndTheSwapControl) {
    auto& system = kivo::detail::EglWindowSystem::Instance();
    // A WGL name, answered here although the platform is EGL, because callers reach the swap
    // interval through it.
    EXPECT_NE(system.GetProcAddress("wglSwapIntervalEXT"), nullptr);
    EXPECT_NE(system.GetProcAddress("glUseProgram"), nullptr);
    // eglGetProcAddress would give a stub for these; the lookup does not.
    EXPECT_EQ(system.GetProcAddress("glNoSuchFunction"), nullptr);
    EXPECT_EQ(system.GetProcAddress("glPathCommandsNV"), nullptr); // not offered by Mesa
    EXPECT_NE(system.GetProcAddress("glBindFramebuffer"), nullptr);
    // A null name is answered with null like an unknown one.
    EXPECT_EQ(system.GetProcAddress(nullptr), nullptr);
    GL::SwapIntervalEXT(0);
    EXPECT_TRUE(GL::SwapBuffers());
}

// A real context of a lower version: Mesa reports the version set in
// MESA_GL_VERSION_OVERRIDE (read when its first context is made).
class OpenGL14Context : public kivo::testing::HeadlessTest {
protected:
    // In the constructor because gtest builds the fixture before it runs SetUp, so the variable is
    // in place by then. The last argument 1 replaces a value that is already set.
    OpenGL14Context() { setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1); }
    // Runs after TearDown, so the override lasts for the whole test and does not reach the tests
    // that follow.
    ~OpenGL14Context() override { unsetenv("MESA_GL_VERSION_OVERRIDE"); }
};

TEST_F(OpenGL14Context, LeavesTheFieldsItDoesNotOfferNull) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A context made earlier in the process fixes the version, and the checks below would then
    // fail for no fault of the lookup. The test is skipped in that case, so it counts only when it
    // runs first.
    if (!version.starts_with("1.4")) {
        GTEST_SKIP() << "the version override applies only to a process's first context; got "
                     << version;
    }
    // A space at each end puts one on both sides of the first and last names too. The search for "
    // NAME " then matches whole names and not the start of a longer one.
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
    // Compares two yes or no answers: the field is set exactly when the driver lists the
    // extension. A driver held to 1.4 may still list these extensions, so a fixed expectation of
    // null would be wrong.
    EXPECT_EQ(GL::glBindVertexArray != nullptr, has("GL_ARB_vertex_array_object"));
    EXPECT_EQ(GL::glBindRenderbuffer != nullptr, has("GL_ARB_framebuffer_object"));
    EXPECT_EQ(GL::glBindFramebufferEXT != nullptr, has("GL_EXT_framebuffer_object"));
}

} // namespace
