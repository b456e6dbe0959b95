// Commands that core profiles removed are refused there one way, whatever their
// version: MissingEntryPoint before the driver is called, for the OpenGL 1.0
// and 1.1 ones linked by name as for the later ones looked up.
#include <string>

#include "GLTest.hpp"

using kivo::GL;

namespace {

// The message of the MissingEntryPoint that `call` throws ("" when none).
template <class Call>
std::string Refusal(Call call) {
    try {
        call();
    } catch (const kivo::MissingEntryPoint& e) {
        return e.what();
    }
    return "";
}

class RemovedCommands : public ::testing::Test {
protected:
    void Init(kivo::Profile profile) {
        kivo::ContextOptions options;
        options.major = 3;
        options.minor = 3;
        options.profile = profile;
        ASSERT_NE(GL::Init(window_.Handle(), options)[1], 0) << GL::LastError();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

private:
    kivo::OffscreenWindow window_{16, 16};
};

TEST_F(RemovedCommands, ACoreContextRefusesThemAllBeforeTheDriver) {
    Init(kivo::Profile::Core);
    const std::string core = "; the current context is OpenGL ";
    struct Case {
        const char* message; // what the refusal starts with
        void (*call)();
    };
    const Case cases[] = {
        {"GL::Begin(): glBegin is not loaded: it needs OpenGL 1.0 in a compatibility profile",
         [] { GL::Begin(GL::TRIANGLES); }},
        {"GL::Vertex3f(): glVertex3f is not loaded", [] { GL::Vertex3f(0, 0, 0); }},
        {"GL::MatrixMode(): glMatrixMode is not loaded: it needs OpenGL 1.0 in a compatibility",
         [] { GL::MatrixMode(GL::PROJECTION); }},
        {"GL::LoadIdentity(): glLoadIdentity is not loaded", [] { GL::LoadIdentity(); }},
        {"GL::Translatef(): glTranslatef is not loaded", [] { GL::Translatef(1, 0, 0); }},
        {"GL::Ortho(): glOrtho is not loaded", [] { GL::Ortho(0, 1, 0, 1, -1, 1); }},
        {"GL::Color3ub(): glColor3ub is not loaded", [] { GL::Color3ub(1, 2, 3); }},
        {"GL::AlphaFunc(): glAlphaFunc is not loaded", [] { GL::AlphaFunc(GL::GREATER, 0); }},
        {"GL::EnableClientState(): glEnableClientState is not loaded: it needs OpenGL 1.1 in a "
         "compatibility profile",
         [] { GL::EnableClientState(GL::VERTEX_ARRAY); }},
        {"GL::VertexPointer(): glVertexPointer is not loaded",
         [] { GL::VertexPointer(3, GL::FLOAT, 0, 0); }},
        {"GL::WindowPos2i(): glWindowPos2i is not loaded: it needs OpenGL 1.4 in a compatibility",
         [] { GL::WindowPos2i(0, 0); }},
    };
    for (const Case& c : cases) {
        const std::string message = Refusal(c.call);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_NE(message.find(core), std::string::npos) << message;
        EXPECT_NE(message.find(" core"), std::string::npos) << message;
    }
    // The driver was never reached: it recorded nothing.
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    // What core keeps still goes to the driver.
    GL::Enable(GL::DEPTH_TEST);
    EXPECT_EQ(GL::IsEnabled(GL::DEPTH_TEST), 1);
    GL::LineWidth(1.0f);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

TEST_F(RemovedCommands, ACompatibilityContextStillCallsThem) {
    Init(kivo::Profile::Compatibility);
    GL::MatrixMode(GL::PROJECTION);
    GL::LoadIdentity();
    GL::Translatef(1, 2, 3);
    float m[16] = {};
    GL::GetFloatv(GL::PROJECTION_MATRIX, m);
    EXPECT_EQ(m[12], 1.0f);
    GL::Begin(GL::POINTS);
    GL::Vertex2f(0, 0);
    GL::End();
    GL::WindowPos2i(0, 0);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

// Without GL::Init the table says nothing of a profile: the linked commands
// reach OpenGL as they always did (here without a context, a no-op).
TEST(RemovedCommandsWithoutInit, GoToOpenGLAsBefore) {
    EXPECT_EQ(Refusal([] { GL::MatrixMode(GL::MODELVIEW); }), "");
    EXPECT_EQ(Refusal([] { GL::Begin(GL::POINTS); }), "");
}

} // namespace
