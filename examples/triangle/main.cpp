// The smallest complete kivo program: a context on an offscreen window, one
// shader program, one vertex buffer, one draw, the frame saved as a PNG.
//
//   kivo_triangle [PATH]      (default: triangle.png)
#include <cstdio>
#include <exception>
#include <vector>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"

using kivo::GL;
using kivo::KIVO;

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec3 aColour;
out vec3 vColour;
void main() {
    vColour = aColour;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

// x, y, then r, g, b for each corner.
const std::vector<float> kVertices = {
    -0.8f, -0.8f, 1.0f, 0.2f, 0.2f, //
    0.8f,  -0.8f, 0.2f, 1.0f, 0.2f, //
    0.0f,  0.8f,  0.2f, 0.2f, 1.0f, //
};

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "triangle.png";
    try {
        kivo::OffscreenWindow window(256, 256);
        if (GL::Init(window.Handle())[1] == 0) {
            std::fprintf(stderr, "kivo_triangle: no OpenGL context could be made\n");
            return 1;
        }
        // A build that fails throws kivo::ShaderBuildError (stage, log, lines).
        const std::uint32_t program = KIVO::BuildProgram(
            {{GL::VERTEX_SHADER, kVertexShader}, {GL::FRAGMENT_SHADER, kFragmentShader}});
        KIVO::CreateBufferData(GL::ARRAY_BUFFER, kVertices, GL::STATIC_DRAW); // stays bound

        // A vertex array object holds the attribute layout (core-style shaders).
        const std::uint32_t vertexArray = GL::GenVertexArray();
        GL::BindVertexArray(vertexArray);
        constexpr std::int32_t stride = 5 * sizeof(float);
        GL::VertexAttribPointer(0, 2, GL::FLOAT, 0, stride, 0);
        GL::VertexAttribPointer(1, 3, GL::FLOAT, 0, stride, 2 * sizeof(float));
        GL::EnableVertexAttribArray(0);
        GL::EnableVertexAttribArray(1);

        GL::Viewport(0, 0, 256, 256);
        GL::ClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        GL::Clear(GL::COLOR_BUFFER_BIT);
        GL::UseProgram(program);
        GL::DrawArrays(GL::TRIANGLES, 0, 3);
        KIVO::ReadPixels(0, 0, 256, 256).Save(path);
        GL::SwapBuffers();
        std::printf("kivo_triangle: saved %s\n", path);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivo_triangle: %s\n", e.what());
        return 1;
    }
}
