// GL::Init with ContextOptions on a real headless Mesa context: the version,
// profile, debug flag and framebuffer a program asks for, and what it is told
// when the driver cannot give them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

using kivo::ContextOptions;
using kivo::GL;
using kivo::Profile;

namespace {

// Takes an index into the complete command table. A null address counts as not loaded, whether the
// context lacks the command or no table was ever filled.
bool Loaded(std::size_t command) {
    return kivo::detail::LoadedCommand(command) != nullptr;
}

// Needs a current context. The value starts at -1 so that a query which writes nothing cannot pass
// for the 0 sample buffers some tests expect.
std::int32_t Integer(std::uint32_t pname) {
    std::int32_t value[1] = {-1};
    GL::GetIntegerv(pname, value);
    return value[0];
}

TEST(ContextOptions, ACoreContextHasTheCoreProfileAndNoRemovedCommands) {
    kivo::OffscreenWindow window(32, 32);
    ContextOptions options;
    options.major = 3;
    options.minor = 3;
    options.profile = Profile::Core;
    const auto result = GL::Init(window.Handle(), options);
    ASSERT_NE(result[0], 0) << GL::LastError();
    ASSERT_NE(result[1], 0) << GL::LastError();

    const kivo::ContextVersion version = GL::Version();
    // The driver may give a later version than the one asked for, so this is a lower bound. Major
    // and minor fold into one number: 3.3 gives 33, 4.6 gives 46.
    EXPECT_GE(version.major * 10 + version.minor, 33);
    EXPECT_EQ(version.profile, Profile::Core);
    EXPECT_NE(static_cast<std::uint32_t>(Integer(GL::CONTEXT_PROFILE_MASK)) &
                  GL::CONTEXT_CORE_PROFILE_BIT,
              0u);

    using namespace kivo::detail;
    // Fixed-function commands that the core profile dropped; in a core context each must stay null
    // in the table.
    for (const std::size_t removed :
         {command::glBegin, command::glClientActiveTexture, command::glWindowPos2d,
          command::glLoadMatrixf, command::glFogCoordf, command::glColorPointer}) {
        EXPECT_FALSE(Loaded(removed)) << CommandAt(removed).name;
    }
    // These three have been core since 3.0 or 3.1, so any context that meets the 3.3 request has
    // them.
    EXPECT_TRUE(Loaded(command::glDrawArraysInstanced));
    EXPECT_TRUE(Loaded(command::glGenVertexArrays));
    EXPECT_TRUE(Loaded(command::glGetStringi));
    // glGetPointerv left the core profile and came back with 4.3, so the check runs both ways: a
    // 3.3 context must lack it, a 4.6 one must have it.
    EXPECT_TRUE(Loaded(command::glGetPointerv) == (version.major * 10 + version.minor >= 43));

    try {
        // Calling the wrapper of a command that is not loaded must throw instead of jumping
        // through a null pointer; the next line is reached only if it did not.
        GL::ClientActiveTexture(GL::TEXTURE0);
        ADD_FAILURE() << "ClientActiveTexture did not throw";
    } catch (const kivo::MissingEntryPoint& e) {
        // The end of the message is built from the version the driver really gave, since asking
        // for 3.3 may yield, say, 4.5.
        const std::string want = "GL::ClientActiveTexture(): glClientActiveTexture is not loaded: "
                                 "it needs OpenGL 1.3 in a compatibility profile; the current "
                                 "context is OpenGL " +
                                 std::to_string(version.major) + "." +
                                 std::to_string(version.minor) + " core";
        EXPECT_EQ(e.what(), want);
    }
}

TEST(ContextOptions, ADebugContextReportsTheDebugFlag) {
    kivo::OffscreenWindow window(32, 32);
    ContextOptions options;
    // Only the debug flag is set; version and profile keep their defaults, which is why a
    // compatibility profile is expected below.
    options.debug = true;
    ASSERT_NE(GL::Init(window.Handle(), options)[1], 0) << GL::LastError();
    EXPECT_NE(static_cast<std::uint32_t>(Integer(GL::CONTEXT_FLAGS)) & GL::CONTEXT_FLAG_DEBUG_BIT,
              0u);
    EXPECT_EQ(GL::Version().profile, Profile::Compatibility);
}

TEST(ContextOptions, TheDefaultsAreThePlainInit) {
    kivo::OffscreenWindow window(32, 32);
    // Default options must add nothing to a plain Init: no debug bit, no sample buffers, and no
    // error text left behind by a success.
    ASSERT_NE(GL::Init(window.Handle(), ContextOptions{})[1], 0) << GL::LastError();
    EXPECT_EQ(static_cast<std::uint32_t>(Integer(GL::CONTEXT_FLAGS)) & GL::CONTEXT_FLAG_DEBUG_BIT,
              0u);
    EXPECT_EQ(GL::Version().profile, Profile::Compatibility);
    EXPECT_EQ(Integer(GL::SAMPLE_BUFFERS), 0);
    EXPECT_TRUE(GL::LastError().empty());
}

TEST(ContextOptions, WhatTheDriverCannotGiveIsZeroAndSaysWhatItOffers) {
    kivo::OffscreenWindow window(32, 32);
    ContextOptions options;
    // 9.9 is accepted as a version number, unlike 10.0 or 1.99 in the refusal test further down,
    // so the request gets as far as asking what the driver offers.
    options.major = 9;
    options.minor = 9;
    options.profile = Profile::Core;
    options.debug = true;
    const auto result = GL::Init(window.Handle(), options);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    const std::string error = GL::LastError();
    // rfind from position 0 matches only at the start of the text. The offered versions that
    // follow depend on the driver, so the parts around them are searched for separately.
    EXPECT_EQ(error.rfind("GL::Init(): the driver offers no OpenGL 9.9 core context with debug "
                          "output (it offers OpenGL ",
                          0),
              0u)
        << error;
    EXPECT_NE(error.find(" core and OpenGL "), std::string::npos) << error;
    EXPECT_NE(error.find(" compatibility)"), std::string::npos) << error;
    // Nothing became current: no table was filled.
    EXPECT_FALSE(Loaded(kivo::detail::command::glUseProgram));
}

TEST(ContextOptions, AMultisampledFramebufferHasTheSamplesOrSaysWhy) {
    kivo::OffscreenWindow window(32, 32);
    ContextOptions options;
    options.samples = 4;
    const auto result = GL::Init(window.Handle(), options);
    // A driver without a multisampled config is no failure, but the error must name the samples
    // asked for before the test is skipped.
    if (result[1] == 0) {
        EXPECT_NE(GL::LastError().find("4 samples"), std::string::npos) << GL::LastError();
        GTEST_SKIP() << "no multisampled config here: " << GL::LastError();
    }
    EXPECT_EQ(Integer(GL::SAMPLE_BUFFERS), 1);
    // The request is a minimum, so a driver may round 4 samples up.
    EXPECT_GE(Integer(GL::SAMPLES), 4);
}

TEST(ContextOptions, AnSrgbFramebufferEncodesSrgbOrSaysWhy) {
    kivo::OffscreenWindow window(32, 32);
    ContextOptions options;
    options.srgb = true;
    const auto result = GL::Init(window.Handle(), options);
    if (result[1] == 0) {
        EXPECT_NE(GL::LastError().find("sRGB"), std::string::npos) << GL::LastError();
        GTEST_SKIP() << GL::LastError();
    }
    // Starts at 0, which is not GL::SRGB, so a query that fails and writes nothing fails the
    // check.
    std::int32_t encoding = 0;
    // No framebuffer object is bound, so this asks about the window's own framebuffer, whose
    // colour buffer is named BACK_LEFT, not a numbered attachment.
    GL::GetFramebufferAttachmentParameteriv(GL::FRAMEBUFFER, GL::BACK_LEFT,
                                            GL::FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    EXPECT_EQ(static_cast<std::uint32_t>(encoding), GL::SRGB);
}

TEST(ContextOptions, VersionsThatAreNoOpenGLVersionAreRefusedBeforeAnyContextIsMade) {
    kivo::OffscreenWindow window(8, 8);
    struct Case {
        std::int32_t major, minor, samples;
        const char* why;
    };
    // Each row is wrong in one way and holds a piece of the expected message. Folded as major * 10
    // + minor, 1.99 would pass for 109 and the largest int32 would overflow, so both parts need a
    // range check first. The last row leaves the version at 0.0, which is accepted, so that the
    // sample count is what gets refused.
    for (const Case c :
         {Case{-1, 0, 0, "the version -1.0 is negative"}, Case{3, -2, 0, "is negative"},
          Case{1, 99, 0, "the version 1.99 is no OpenGL version"},
          Case{std::numeric_limits<std::int32_t>::max(), 0, 0, "is no OpenGL version"},
          Case{10, 0, 0, "is no OpenGL version"},
          Case{0, 3, 0, "a minor version (3) without a major one"},
          Case{0, 0, -1, "a negative number of samples"}}) {
        ContextOptions options;
        options.major = c.major;
        options.minor = c.minor;
        options.samples = c.samples;
        EXPECT_EQ(GL::Init(window.Handle(), options), (std::array<std::intptr_t, 2>{0, 0}))
            << c.why;
        EXPECT_NE(GL::LastError().find(c.why), std::string::npos) << GL::LastError();
    }
    // Checked once after the loop: a single row that made a context current would have filled the
    // table.
    EXPECT_FALSE(Loaded(kivo::detail::command::glUseProgram)) << "nothing was made current";
}

TEST(ContextOptions, OptionsTheWindowsFormatCannotMeetAreRefusedOnAnInitAgain) {
    kivo::OffscreenWindow window(32, 32);
    // This plain Init fixes the window's pixel format without multisampling, so the 4 samples
    // asked for next cannot be met on the same window.
    ASSERT_NE(GL::Init(window.Handle())[0], 0) << GL::LastError();
    ContextOptions options;
    options.samples = 4;
    EXPECT_EQ(GL::Init(window.Handle(), options), (std::array<std::intptr_t, 2>{0, 0}));
    EXPECT_FALSE(GL::LastError().empty());
    // The window keeps its context and format.
    EXPECT_NE(GL::MakeCurrent(window.Handle()), 0) << GL::LastError();
    // Still 0 after the refused request, so the context made current is the one from the first
    // Init.
    EXPECT_EQ(Integer(GL::SAMPLE_BUFFERS), 0);
}

} // namespace
