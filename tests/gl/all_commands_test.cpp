// Every OpenGL command of the registry through GL: what the complete table
// holds for a real context, what a call of a command the context lacks says,
// and GL::Version / GL::HasExtension against the context's own answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"
#include "support/Environment.hpp"
#include "support/HeadlessContext.hpp"

using kivo::GL;
using kivo::MissingEntryPoint;

namespace {

// The message of the MissingEntryPoint that `call` throws ("" when none).
template <class Call>
std::string MissingMessage(Call call) {
    try {
        call();
    } catch (const MissingEntryPoint& e) {
        return e.what();
    }
    return "";
}

bool Loaded(std::size_t command) {
    return kivo::detail::LoadedCommand(command) != nullptr;
}

TEST(AllCommands, BeforeGetProcAddressACallSaysWhatWouldProvideItAndThatNothingIsLoaded) {
    EXPECT_EQ(MissingMessage([] { GL::GenerateMipmap(GL::TEXTURE_2D); }),
              "GL::GenerateMipmap(): glGenerateMipmap is not loaded: it needs OpenGL 3.0 or "
              "GL_ARB_framebuffer_object; GL::GetProcAddress has not run (GL::Init runs it)");
    // The 36 fields say the same.
    EXPECT_EQ(MissingMessage([] { GL::UseProgram(1); }),
              "GL::UseProgram(): glUseProgram is not loaded: it needs OpenGL 2.0; "
              "GL::GetProcAddress has not run (GL::Init runs it)");
    // A command that only extensions define, and a typed operation over the table.
    EXPECT_EQ(MissingMessage([] { GL::DrawArraysInstancedARB(GL::TRIANGLES, 0, 3, 2); }),
              "GL::DrawArraysInstancedARB(): glDrawArraysInstancedARB is not loaded: it needs "
              "GL_ARB_draw_instanced; GL::GetProcAddress has not run (GL::Init runs it)");
    EXPECT_EQ(MissingMessage([] {
                  GL::DeleteQuery(1);
              }).rfind("GL::DeleteQuery(): glDeleteQueries is not loaded: it needs OpenGL 1.5", 0),
              0u);
}

TEST(AllCommands, WithoutAContextThereIsNoVersionExtensionOrString) {
    EXPECT_EQ(GL::Version(), kivo::ContextVersion{});
    EXPECT_FALSE(GL::HasExtension("GL_ARB_vertex_array_object"));
    EXPECT_FALSE(static_cast<bool>(GL::GetString(GL::VERSION)));
}

class RealContext : public kivo::testing::HeadlessTest {};

TEST_F(RealContext, OffersWhatItsVersionAndExtensionsGiveAndNothingElse) {
    using namespace kivo::detail;
    // Mesa's compatibility context: core commands of every version it reaches,
    // the ARB/EXT names of the extensions it has, and no others.
    ASSERT_GE(GL::Version().major, 3);
    EXPECT_TRUE(Loaded(command::glDrawArraysInstanced));
    EXPECT_TRUE(Loaded(command::glGenerateMipmap));
    EXPECT_TRUE(Loaded(command::glBegin)); // linked, and listed as a compatibility command
    EXPECT_EQ(Loaded(command::glDrawArraysInstancedARB), GL::HasExtension("GL_ARB_draw_instanced"));
    EXPECT_FALSE(Loaded(command::glPathCommandsNV));
    EXPECT_FALSE(Loaded(command::glAlphaFuncxOES)); // an OpenGL ES extension's command
    EXPECT_NE(MissingMessage([] { GL::PathCommandsNV(1, 0, nullptr, 0, 0, nullptr); })
                  .find("glPathCommandsNV is not loaded: it needs GL_NV_path_rendering; the "
                        "current context is OpenGL "),
              std::string::npos);
    // The 36 fields and the table hold the same addresses.
    EXPECT_EQ(reinterpret_cast<void*>(LoadedCommand(command::glUseProgram)),
              reinterpret_cast<void*>(GL::glUseProgram));
    std::size_t loaded = 0;
    for (std::size_t i = 0; i < CommandCount(); ++i) {
        loaded += Loaded(i) ? 1 : 0;
    }
    EXPECT_GT(loaded, 1000u);
    EXPECT_LT(loaded, CommandCount());
}

TEST_F(RealContext, GeneratedCommandsAndEnumerantsReachOpenGL) {
    GL::Disable(GL::DEPTH_TEST);
    EXPECT_EQ(GL::IsEnabled(GL::DEPTH_TEST), 0);
    GL::CullFace(GL::FRONT);
    std::int32_t mode[1] = {0};
    GL::GetIntegerv(GL::CULL_FACE_MODE, mode);
    EXPECT_EQ(static_cast<std::uint32_t>(mode[0]), GL::FRONT);
    GL::GetIntegerv(GL::MAX_DRAW_BUFFERS, mode);
    EXPECT_GE(mode[0], 1);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    GL::PixelStorei(GL::UNPACK_ALIGNMENT, 3); // not a valid alignment
    EXPECT_EQ(GL::GetError(), GL::INVALID_VALUE);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(RealContext, VersionAndExtensionsAreTheContextsOwn) {
    const kivo::GLString version = GL::GetString(GL::VERSION);
    ASSERT_TRUE(version);
    const kivo::ContextVersion v = GL::Version();
    EXPECT_EQ(version.view().substr(0, 3), std::to_string(v.major) + "." + std::to_string(v.minor));
    std::int32_t mask[1] = {0};
    GL::GetIntegerv(GL::CONTEXT_PROFILE_MASK, mask);
    EXPECT_EQ(v.profile == kivo::Profile::Core,
              (static_cast<std::uint32_t>(mask[0]) & GL::CONTEXT_CORE_PROFILE_BIT) != 0);

    std::int32_t count[1] = {0};
    GL::GetIntegerv(GL::NUM_EXTENSIONS, count);
    ASSERT_GT(count[0], 0);
    for (std::int32_t i = 0; i < count[0]; ++i) {
        const kivo::GLString name = GL::GetStringi(GL::EXTENSIONS, static_cast<std::uint32_t>(i));
        EXPECT_TRUE(GL::HasExtension(name)) << name;
    }
    EXPECT_FALSE(GL::HasExtension("GL_ARB_vertex_array_objec"));
    EXPECT_FALSE(GL::HasExtension("GL_ARB_vertex_array_object "));
    EXPECT_FALSE(GL::HasExtension(""));
    EXPECT_FALSE(GL::HasExtension("GL_NV_path_rendering"));
}

// A real context of a lower version: Mesa reports the version set in
// MESA_GL_VERSION_OVERRIDE (read when a process makes its first context).
class OpenGL30Context : public kivo::testing::HeadlessTest {
protected:
    OpenGL30Context() { kivo::testing::SetEnvironment("MESA_GL_VERSION_OVERRIDE", "3.0"); }
    ~OpenGL30Context() override { kivo::testing::UnsetEnvironment("MESA_GL_VERSION_OVERRIDE"); }
};

TEST_F(OpenGL30Context, ACommandOfALaterVersionSaysWhatItNeedsAndWhatTheContextIs) {
    if (GL::Version() != kivo::ContextVersion{3, 0, kivo::Profile::Compatibility}) {
        GTEST_SKIP() << "the version override applies only to a process's first context";
    }
    EXPECT_EQ(MissingMessage([] { GL::DrawArraysInstanced(GL::TRIANGLES, 0, 3, 2); }),
              "GL::DrawArraysInstanced(): glDrawArraysInstanced is not loaded: it needs OpenGL "
              "3.1; the current context is OpenGL 3.0 compatibility");
    // GL_ARB_draw_instanced defines only glDrawArraysInstancedARB, a command of its own.
    EXPECT_EQ(Loaded(kivo::detail::command::glDrawArraysInstancedARB),
              GL::HasExtension("GL_ARB_draw_instanced"));
    EXPECT_TRUE(Loaded(kivo::detail::command::glGenerateMipmap));
}

} // namespace
