// One object name at a time: the glGen* names (reserved, an object once bound)
// and OpenGL 4.5's glCreate* objects (an object at once, for the
// direct-state-access calls), and the core framebuffer calls beside the EXT ones.
#include <stdexcept>
#include <string>

#include "GLTest.hpp"
#include "support/Environment.hpp"

using kivo::GL;

namespace {

// Skips its tests on contexts below OpenGL 4.5, the version that made the glCreate* functions part
// of the core.
class ObjectNames : public kivo::testing::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        const kivo::ContextVersion v = GL::Version();
        // Folds the version into one number, so 4.5 becomes 45 and 3.3 becomes 33. This orders
        // correctly as long as the minor number is a single digit.
        if (v.major * 10 + v.minor < 45) {
            // A skip raised in SetUp also keeps the test body from running, so the bodies can rely
            // on 4.5.
            GTEST_SKIP() << "the driver offers OpenGL " << v.major << "." << v.minor;
        }
    }
};

TEST_F(ObjectNames, AGeneratedNameIsNoObjectUntilBound) {
    // Plain function pointers suffice because the lambdas capture nothing. The type of gen also
    // picks the overload: GL::CreateTexture has a form with a target too, and only the one without
    // arguments fits.
    struct Case {
        const char* what;
        std::uint32_t (*gen)();
        void (*bind)(std::uint32_t);
        bool (*is)(std::uint32_t);
    };
    // CreateTexture() stands among the Gen functions because, without a target, it too gives a
    // name that is not yet a texture.
    const Case cases[] = {
        {"GenTexture", GL::GenTexture, [](std::uint32_t n) { GL::BindTexture(GL::TEXTURE_2D, n); },
         [](std::uint32_t n) { return GL::IsTexture(n) != 0; }},
        {"CreateTexture()", GL::CreateTexture,
         [](std::uint32_t n) { GL::BindTexture(GL::TEXTURE_2D, n); },
         [](std::uint32_t n) { return GL::IsTexture(n) != 0; }},
        {"GenBuffer", GL::GenBuffer, [](std::uint32_t n) { GL::BindBuffer(GL::ARRAY_BUFFER, n); },
         [](std::uint32_t n) { return GL::IsBuffer(n) != 0; }},
        {"GenVertexArray", GL::GenVertexArray, [](std::uint32_t n) { GL::BindVertexArray(n); },
         [](std::uint32_t n) { return GL::IsVertexArray(n) != 0; }},
        {"GenFramebuffer", GL::GenFramebuffer,
         [](std::uint32_t n) { GL::BindFramebuffer(GL::FRAMEBUFFER, n); },
         [](std::uint32_t n) { return GL::IsFramebuffer(n) != 0; }},
        {"GenRenderbuffer", GL::GenRenderbuffer,
         [](std::uint32_t n) { GL::BindRenderbuffer(GL::RENDERBUFFER, n); },
         [](std::uint32_t n) { return GL::IsRenderbuffer(n) != 0; }},
    };
    for (const Case& c : cases) {
        const std::uint32_t name = c.gen();
        ASSERT_NE(name, 0u) << c.what;
        // The order is the point of the test: the same query must say no before the bind and yes
        // after it.
        EXPECT_FALSE(c.is(name)) << c.what;
        c.bind(name);
        EXPECT_TRUE(c.is(name)) << c.what;
        // Binding zero leaves nothing of this case bound when the next one starts.
        c.bind(0);
    }
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(ObjectNames, ACreatedObjectTakesDirectStateAccessWithoutABind) {
    // Passing a target picks the glCreateTextures form, so IsTexture is true below without a bind.
    const std::uint32_t texture = GL::CreateTexture(GL::TEXTURE_2D);
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(GL::IsTexture(texture));
    // One level of 4 x 4 texels. The size matches the depth renderbuffer made further down, which
    // shares a framebuffer with this texture.
    GL::TextureStorage2D(texture, 1, GL::RGBA8, 4, 4);
    kivo::GLint width = 0;
    GL::GetTextureLevelParameteriv(texture, 0, GL::TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);
    // The name glGenTextures gives is not yet a texture: OpenGL refuses the same call.
    const std::uint32_t generated = GL::GenTexture();
    GL::TextureStorage2D(generated, 1, GL::RGBA8, 4, 4);
    // Confirms the refusal and also clears the flag, so the NO_ERROR_ check further down covers
    // only the calls after this one.
    EXPECT_EQ(GL::GetError(), GL::INVALID_OPERATION);

    // The Dsa tag separates this from CreateBuffer(), which takes no arguments and gives a name
    // that needs a bind first.
    const std::uint32_t buffer = GL::CreateBuffer(kivo::Dsa{});
    EXPECT_TRUE(GL::IsBuffer(buffer));
    GL::NamedBufferData(buffer, 64, nullptr, GL::STATIC_DRAW);
    kivo::GLint size = 0;
    GL::GetNamedBufferParameteriv(buffer, GL::BUFFER_SIZE, &size);
    EXPECT_EQ(size, 64);

    const std::uint32_t ary = GL::CreateVertexArray(kivo::Dsa{});
    EXPECT_TRUE(GL::IsVertexArray(ary));
    // Attaches the 64-byte buffer as index buffer by naming both objects. The older way would bind
    // the vertex array and then the buffer.
    GL::VertexArrayElementBuffer(ary, buffer);
    GL::EnableVertexArrayAttrib(ary, 0);

    const std::uint32_t renderbuffer = GL::CreateRenderbuffer(kivo::Dsa{});
    EXPECT_TRUE(GL::IsRenderbuffer(renderbuffer));
    GL::NamedRenderbufferStorage(renderbuffer, GL::DEPTH_COMPONENT24, 4, 4);
    const std::uint32_t framebuffer = GL::CreateFramebuffer(kivo::Dsa{});
    EXPECT_TRUE(GL::IsFramebuffer(framebuffer));
    GL::NamedFramebufferTexture(framebuffer, GL::COLOR_ATTACHMENT0, texture, 0);
    GL::NamedFramebufferRenderbuffer(framebuffer, GL::DEPTH_ATTACHMENT, GL::RENDERBUFFER,
                                     renderbuffer);
    // Completeness needs the attachments themselves to be complete, so this also confirms that the
    // texture and renderbuffer storage above was really allocated.
    EXPECT_EQ(GL::CheckNamedFramebufferStatus(framebuffer, GL::FRAMEBUFFER),
              GL::FRAMEBUFFER_COMPLETE);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);

    // Nothing was bound on the way.
    kivo::GLint bound = -1;
    // bound starts at -1, so a query that wrote nothing would not pass for the expected 0.
    GL::GetIntegerv(GL::TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    GL::GetIntegerv(GL::FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // The framebuffer and vertex array go before the objects attached to them. OpenGL would
    // otherwise keep the storage of a deleted object for as long as it stayed attached.
    GL::DeleteFramebuffer(framebuffer);
    GL::DeleteRenderbuffer(renderbuffer);
    GL::DeleteVertexArray(ary);
    GL::DeleteBuffer(buffer);
    GL::DeleteTexture(texture);
    // This name never became a texture, and deleting it simply gives the reserved name back.
    GL::DeleteTexture(generated);
    EXPECT_FALSE(GL::IsFramebuffer(framebuffer));
    EXPECT_FALSE(GL::IsTexture(texture));
}

TEST_F(ObjectNames, CoreFramebufferNamesComeInAnArrayOrOneAtATime) {
    std::uint32_t names[3] = {};
    GL::GenFramebuffers(3, names);
    EXPECT_NE(names[0], 0u);
    EXPECT_NE(names[2], names[1]);
    // The array has room for three names, so a request for four must be refused before the driver
    // writes past its end. A negative count gets the other exception type.
    EXPECT_THROW(GL::GenFramebuffers(4, names), std::length_error);
    EXPECT_THROW(GL::GenFramebuffers(-1, names), std::invalid_argument);
    // The refused calls left the array alone, so it still holds the three names generated first.
    GL::DeleteFramebuffers(3, names);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

// The core framebuffer calls in a core context, deleted one at a time.
TEST(ObjectNamesCore, FramebuffersOfACoreContextUseTheCoreCalls) {
    // Makes its own window and context in place of a fixture, because the test depends on a 3.3
    // core profile. The window comes first, as Init needs its handle.
    kivo::OffscreenWindow window(16, 16);
    kivo::ContextOptions core;
    core.major = 3;
    core.minor = 3;
    core.profile = kivo::Profile::Core;
    // A zero in element 1 of Init's result counts as failure here and ends the test with the last
    // error, before a call is made without a context.
    ASSERT_NE(GL::Init(window.Handle(), core)[1], 0) << GL::LastError();
    const std::uint32_t framebuffer = GL::GenFramebuffer();
    ASSERT_NE(framebuffer, 0u);
    GL::BindFramebuffer(GL::FRAMEBUFFER, framebuffer);
    EXPECT_TRUE(GL::IsFramebuffer(framebuffer));
    GL::BindFramebuffer(GL::FRAMEBUFFER, 0);
    GL::DeleteFramebuffer(framebuffer);
    EXPECT_FALSE(GL::IsFramebuffer(framebuffer));
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

// Below OpenGL 4.5 the glCreate* forms say what they need.
class OpenGL33Context : public kivo::testing::HeadlessTest {
protected:
    // Mesa offers GL_ARB_direct_state_access on 3.3 too: it is taken away as well.
    OpenGL33Context() {
        // GoogleTest constructs the fixture before it calls SetUp, so both variables are in place
        // by the time SetUp runs.
        kivo::testing::SetEnvironment("MESA_GL_VERSION_OVERRIDE", "3.3");
        // The leading minus tells Mesa to remove the extension from the list it offers.
        kivo::testing::SetEnvironment("MESA_EXTENSION_OVERRIDE", "-GL_ARB_direct_state_access");
    }
    // Runs after TearDown and removes the variables, so contexts made by later tests in this
    // process do not see them.
    ~OpenGL33Context() override {
        kivo::testing::UnsetEnvironment("MESA_GL_VERSION_OVERRIDE");
        kivo::testing::UnsetEnvironment("MESA_EXTENSION_OVERRIDE");
    }
};

TEST_F(OpenGL33Context, CreateFormsNeedOpenGL45) {
    // 3 * 10 + 3 = 33. The override is only a request, so the test goes on only if the context
    // really reports 3.3.
    if (GL::Version().major * 10 + GL::Version().minor != 33) {
        GTEST_SKIP() << "the version override applies only to a process's first context";
    }
    if (GL::HasExtension("GL_ARB_direct_state_access")) {
        GTEST_SKIP() << "the driver offers direct state access below 4.5";
    }
    try {
        GL::CreateTexture(GL::TEXTURE_2D);
        ADD_FAILURE() << "CreateTexture(target) did not throw";
    } catch (const kivo::MissingEntryPoint& e) {
        // Compares just the start of the message, which must name the operation, the function and
        // the version needed. The two literals join into one string.
        EXPECT_EQ(std::string(e.what()).rfind("GL::CreateTexture(): glCreateTextures is not "
                                              "loaded: it needs OpenGL 4.5",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_THROW(GL::CreateBuffer(kivo::Dsa{}), kivo::MissingEntryPoint);
    EXPECT_THROW(GL::CreateVertexArray(kivo::Dsa{}), kivo::MissingEntryPoint);
    EXPECT_THROW(GL::CreateFramebuffer(kivo::Dsa{}), kivo::MissingEntryPoint);
    EXPECT_THROW(GL::CreateRenderbuffer(kivo::Dsa{}), kivo::MissingEntryPoint);
    // The glGen* forms serve it.
    EXPECT_NE(GL::CreateBuffer(), 0u);
    // The generated names remain available on 3.3, so only the tagged and targeted forms depend on
    // 4.5.
    EXPECT_NE(GL::GenVertexArray(), 0u);
}

} // namespace
