// The programs of the common OpenGL tutorials, ported line by line: each
// OpenGL line is the tutorial's C line with `gl` and `GL_` spelled `GL::`, and
// its declarations keep their C types (kivo/GLTypes.hpp). Nothing else in
// those lines changes, except where C++ or a platform header leaves no choice:
//   GL_FALSE, GL_TRUE          GL::FALSE_, GL::TRUE_   (macros of windows.h)
//   glMemoryBarrier            GL::MemoryBarrier_      (a macro of windows.h)
//   APIENTRY on a callback     KIVO_APIENTRY (kivo's own calling-convention
//                              macro, __stdcall on 32-bit Windows)
//   printf("%s", glGetString)  std::cout << GL::GetString (printf of a
//                              kivo::GLString prints, but -Wformat flags it)
// What the tutorials do around OpenGL (a window library, an image loader, a
// matrix library) is kivo's here: an offscreen window, literal texels, KIVO's
// matrix arrays. Each program then reads its result back.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kivo/GL.hpp"
#include "kivo/GLTypes.hpp"
#include "kivo/KIVO.hpp"
#include "support/HeadlessContext.hpp"

using namespace kivo; // GL, KIVO and the C type names, as the tutorials write them

namespace {

// Runs small but complete OpenGL programs through the GL wrappers and judges them by the pixels,
// texels or messages they leave. The drawing tests share one path: CompileShader() feeds
// LinkProgram(), buffers and vertex arrays are filled, a draw call runs, and PixelAt() samples
// chosen positions. The compute test reads its texture back instead, and the debug test opens its
// own window and context and gathers messages through a callback. Expected positions are worked
// out for a 64 x 64 target, so a change of size moves them.
constexpr unsigned int SCR_WIDTH = 64;
constexpr unsigned int SCR_HEIGHT = 64;

// The colour at (x, y) of the current read framebuffer.
std::array<unsigned char, 4> PixelAt(int x, int y) {
    std::array<unsigned char, 4> rgba{};
    // Window coordinates start at the bottom left, so a small y is near the bottom edge. A single
    // RGBA pixel is 4 bytes, which fits the array exactly.
    GL::ReadPixels(x, y, 1, 1, GL::RGBA, GL::UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The tutorials' shader helper: compile, check, print the log.
unsigned int CompileShader(GLenum type, const char* source) {
    unsigned int shader = GL::CreateShader(type);
    // One string with no length array: OpenGL then reads the source up to its terminating zero.
    GL::ShaderSource(shader, 1, &source, NULL);
    GL::CompileShader(shader);
    int success;
    char infoLog[512];
    GL::GetShaderiv(shader, GL::COMPILE_STATUS, &success);
    // The log is fetched only on failure, and at most 512 bytes of it including the terminator.
    // ADD_FAILURE records the problem without leaving the function, so the shader name is returned
    // either way and the test goes on to fail at its later checks too.
    if (!success) {
        GL::GetShaderInfoLog(shader, 512, NULL, infoLog);
        ADD_FAILURE() << "ERROR::SHADER::COMPILATION_FAILED\n" << infoLog;
    }
    return shader;
}

// Takes over both shaders. Deleting them here only marks them, because they are still attached;
// they go away together with the program, so a caller has just the program to delete and must not
// use the shader names again.
unsigned int LinkProgram(unsigned int vertexShader, unsigned int fragmentShader) {
    unsigned int shaderProgram = GL::CreateProgram();
    GL::AttachShader(shaderProgram, vertexShader);
    GL::AttachShader(shaderProgram, fragmentShader);
    GL::LinkProgram(shaderProgram);
    int success;
    char infoLog[512];
    GL::GetProgramiv(shaderProgram, GL::LINK_STATUS, &success);
    if (!success) {
        GL::GetProgramInfoLog(shaderProgram, 512, NULL, infoLog);
        ADD_FAILURE() << "ERROR::SHADER::PROGRAM::LINKING_FAILED\n" << infoLog;
    }
    GL::DeleteShader(vertexShader);
    GL::DeleteShader(fragmentShader);
    return shaderProgram;
}

// The fixture for the tests that can run in an ordinary context. The debug test stands apart
// because it has to ask for its context with a special option.
class TutorialPort : public kivo::testing::HeadlessTest {};

// ---- A textured quad from a vertex array, a vertex and an element buffer -------

TEST_F(TutorialPort, TexturedQuad) {
    // The positions are already in clip space, so the quad from -1 to 1 covers the whole window
    // without a matrix.
    const char* vertexShaderSource = "#version 330 core\n"
                                     "layout (location = 0) in vec3 aPos;\n"
                                     "layout (location = 1) in vec3 aColor;\n"
                                     "layout (location = 2) in vec2 aTexCoord;\n"
                                     "out vec3 ourColor;\n"
                                     "out vec2 TexCoord;\n"
                                     "void main() {\n"
                                     "    gl_Position = vec4(aPos, 1.0);\n"
                                     "    ourColor = aColor;\n"
                                     "    TexCoord = aTexCoord;\n"
                                     "}\n";
    // Multiplies the texel by the vertex colour. All vertex colours are white, so the pixels read
    // back are the texels themselves.
    const char* fragmentShaderSource = "#version 330 core\n"
                                       "out vec4 FragColor;\n"
                                       "in vec3 ourColor;\n"
                                       "in vec2 TexCoord;\n"
                                       "uniform sampler2D ourTexture;\n"
                                       "void main() {\n"
                                       "    FragColor = texture(ourTexture, TexCoord) * "
                                       "vec4(ourColor, 1.0);\n"
                                       "}\n";
    unsigned int shaderProgram =
        LinkProgram(CompileShader(GL::VERTEX_SHADER, vertexShaderSource),
                    CompileShader(GL::FRAGMENT_SHADER, fragmentShaderSource));

    // Each vertex takes 8 floats: three for the position, three for the colour and two for the
    // texture coordinates.
    float vertices[] = {
        // positions        // colors         // texture coords
        1.0f,  1.0f,  0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, // top right
        1.0f,  -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, // bottom right
        -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, // bottom left
        -1.0f, 1.0f,  0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f  // top left
    };
    // Two triangles, 0-1-3 and 1-2-3, share the diagonal from bottom right to top left, so four
    // stored vertices are enough for the quad.
    unsigned int indices[] = {0, 1, 3, 1, 2, 3};
    unsigned int VBO, VAO, EBO;
    GL::GenVertexArrays(1, &VAO);
    GL::GenBuffers(1, &VBO);
    GL::GenBuffers(1, &EBO);
    // Bound before the buffers because the vertex array records the element buffer binding and the
    // attribute setup that follow. Binding it again before the draw then restores all of them.
    GL::BindVertexArray(VAO);
    GL::BindBuffer(GL::ARRAY_BUFFER, VBO);
    GL::BufferData(GL::ARRAY_BUFFER, sizeof(vertices), vertices, GL::STATIC_DRAW);
    GL::BindBuffer(GL::ELEMENT_ARRAY_BUFFER, EBO);
    GL::BufferData(GL::ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL::STATIC_DRAW);
    // The last argument is a byte offset into the bound array buffer, not an address. The stride
    // is 8 * 4 = 32 bytes, and the three attributes start at bytes 0, 12 and 24.
    GL::VertexAttribPointer(0, 3, GL::FLOAT, GL::FALSE_, 8 * sizeof(float), (void*)0);
    GL::EnableVertexAttribArray(0);
    GL::VertexAttribPointer(1, 3, GL::FLOAT, GL::FALSE_, 8 * sizeof(float),
                            (void*)(3 * sizeof(float)));
    GL::EnableVertexAttribArray(1);
    GL::VertexAttribPointer(2, 2, GL::FLOAT, GL::FALSE_, 8 * sizeof(float),
                            (void*)(6 * sizeof(float)));
    GL::EnableVertexAttribArray(2);

    // A 2 x 2 image in place of the tutorials' loaded file: red, green / blue, white.
    int width = 2, height = 2;
    // Three bytes a texel, so each row is 6 bytes and the whole image 12. Row 0, red and green,
    // comes first.
    unsigned char data[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    unsigned int texture;
    GL::GenTextures(1, &texture);
    GL::BindTexture(GL::TEXTURE_2D, texture);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_S, GL::REPEAT);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_T, GL::REPEAT);
    // Nearest filtering keeps each quarter of the quad one flat colour. Linear filtering would
    // blend neighbouring texels and the exact comparisons below would not hold.
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::NEAREST);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, GL::NEAREST);
    // Rows are tightly packed. With the default alignment of 4, OpenGL would step 8 bytes for each
    // 6-byte row, start the second row at byte 8 and read up to byte 14 of a 12-byte array.
    GL::PixelStorei(GL::UNPACK_ALIGNMENT, 1);
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGB, width, height, 0, GL::RGB, GL::UNSIGNED_BYTE, data);
    // Neither filter uses mipmaps, so the draw samples level 0 only; what is checked about this
    // call is that it raises no error.
    GL::GenerateMipmap(GL::TEXTURE_2D);

    GL::ClearColor(0.2f, 0.3f, 0.3f, 1.0f);
    GL::Clear(GL::COLOR_BUFFER_BIT);
    GL::BindTexture(GL::TEXTURE_2D, texture);
    // The program has to be current before the uniform is set, since Uniform1i writes to the
    // program in use.
    GL::UseProgram(shaderProgram);
    // The sampler takes the number of a texture unit, here 0, and not the name of the texture.
    GL::Uniform1i(GL::GetUniformLocation(shaderProgram, "ourTexture"), 0);
    GL::BindVertexArray(VAO);
    // With an element buffer bound through the vertex array, the final 0 is an offset into that
    // buffer. Six indices make the two triangles.
    GL::DrawElements(GL::TRIANGLES, 6, GL::UNSIGNED_INT, 0);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);

    // Texture row 0 is the bottom of the quad.
    EXPECT_EQ(PixelAt(10, 10), (std::array<unsigned char, 4>{255, 0, 0, 255}));
    // The 64 pixels span two texels, so pixels 0 to 31 show the first and 32 to 63 the second.
    // Positions 10 and 54 lie well inside the quarters, away from the edges between colours.
    EXPECT_EQ(PixelAt(54, 10), (std::array<unsigned char, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(10, 54), (std::array<unsigned char, 4>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(54, 54), (std::array<unsigned char, 4>{255, 255, 255, 255}));

    GL::DeleteVertexArrays(1, &VAO);
    GL::DeleteBuffers(1, &VBO);
    GL::DeleteBuffers(1, &EBO);
    GL::DeleteTextures(1, &texture);
    GL::DeleteProgram(shaderProgram);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

// ---- Instanced drawing: per-instance offsets from an instanced array -----------

TEST_F(TutorialPort, InstancedDrawing) {
    // Each corner is shifted by aOffset, which stays the same for a whole quad because of the
    // divisor set below.
    const char* vertexShaderSource = "#version 330 core\n"
                                     "layout (location = 0) in vec2 aPos;\n"
                                     "layout (location = 1) in vec3 aColor;\n"
                                     "layout (location = 2) in vec2 aOffset;\n"
                                     "out vec3 fColor;\n"
                                     "void main() {\n"
                                     "    fColor = aColor;\n"
                                     "    gl_Position = vec4(aPos + aOffset, 0.0, 1.0);\n"
                                     "}\n";
    const char* fragmentShaderSource = "#version 330 core\n"
                                       "out vec4 FragColor;\n"
                                       "in vec3 fColor;\n"
                                       "void main() { FragColor = vec4(fColor, 1.0); }\n";
    unsigned int shaderProgram =
        LinkProgram(CompileShader(GL::VERTEX_SHADER, vertexShaderSource),
                    CompileShader(GL::FRAGMENT_SHADER, fragmentShaderSource));

    // Four quads, one in each quarter of the window.
    float translations[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    // Holds one pair of floats for each instance, apart from the vertices that all the instances
    // share.
    unsigned int instanceVBO;
    GL::GenBuffers(1, &instanceVBO);
    GL::BindBuffer(GL::ARRAY_BUFFER, instanceVBO);
    GL::BufferData(GL::ARRAY_BUFFER, sizeof(translations), &translations[0], GL::STATIC_DRAW);
    GL::BindBuffer(GL::ARRAY_BUFFER, 0);

    // Six vertices of 5 floats each, two triangles without an element buffer. The quad is 0.5 wide
    // around the origin, so after its offset it fills only the middle of its quarter.
    float quadVertices[] = {
        // positions   // colors
        -0.25f, 0.25f,  1.0f, 0.0f, 0.0f, 0.25f,  -0.25f, 1.0f, 0.0f, 0.0f,
        -0.25f, -0.25f, 1.0f, 0.0f, 0.0f, -0.25f, 0.25f,  1.0f, 0.0f, 0.0f,
        0.25f,  -0.25f, 1.0f, 0.0f, 0.0f, 0.25f,  0.25f,  1.0f, 0.0f, 0.0f,
    };
    unsigned int quadVAO, quadVBO;
    GL::GenVertexArrays(1, &quadVAO);
    GL::GenBuffers(1, &quadVBO);
    GL::BindVertexArray(quadVAO);
    GL::BindBuffer(GL::ARRAY_BUFFER, quadVBO);
    GL::BufferData(GL::ARRAY_BUFFER, sizeof(quadVertices), quadVertices, GL::STATIC_DRAW);
    GL::EnableVertexAttribArray(0);
    GL::VertexAttribPointer(0, 2, GL::FLOAT, GL::FALSE_, 5 * sizeof(float), (void*)0);
    GL::EnableVertexAttribArray(1);
    // The colour follows the two position floats, so it starts at byte 8 of a 20-byte vertex.
    GL::VertexAttribPointer(1, 3, GL::FLOAT, GL::FALSE_, 5 * sizeof(float),
                            (void*)(2 * sizeof(float)));
    GL::EnableVertexAttribArray(2);
    // VertexAttribPointer remembers the array buffer bound at the time of the call. The instance
    // buffer must therefore be bound here, or attribute 2 would read from quadVBO; unbinding it
    // afterwards does not undo the link.
    GL::BindBuffer(GL::ARRAY_BUFFER, instanceVBO);
    GL::VertexAttribPointer(2, 2, GL::FLOAT, GL::FALSE_, 2 * sizeof(float), (void*)0);
    GL::BindBuffer(GL::ARRAY_BUFFER, 0);
    // Attribute 2 moves on once for each instance. With the default divisor of 0 it would move on
    // with each vertex, and six vertices would ask for more than the four offsets stored.
    GL::VertexAttribDivisor(2, 1);

    GL::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GL::Clear(GL::COLOR_BUFFER_BIT);
    GL::UseProgram(shaderProgram);
    GL::BindVertexArray(quadVAO);
    // Six vertices, drawn four times; instance 0 takes the offset (-0.5, -0.5) and instance 3
    // takes (0.5, 0.5).
    GL::DrawArraysInstanced(GL::TRIANGLES, 0, 6, 4);
    GL::BindVertexArray(0);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);

    // An offset of -0.5 puts a centre at (-0.5 + 1) / 2 * 64 = 16, and 0.5 puts it at 48. The
    // quads reach 8 pixels to each side, covering 8 to 24 and 40 to 56.
    for (const auto& [x, y] : {std::pair{16, 16}, {48, 16}, {16, 48}, {48, 48}}) {
        EXPECT_EQ(PixelAt(x, y), (std::array<unsigned char, 4>{255, 0, 0, 255})) << x << "," << y;
    }
    // The centre of the window lies in the gap between the quads, so it keeps the clear colour. A
    // quad drawn without its offset would cover it.
    EXPECT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{0, 0, 0, 255}));

    GL::DeleteVertexArrays(1, &quadVAO);
    GL::DeleteBuffers(1, &quadVBO);
    GL::DeleteBuffers(1, &instanceVBO);
    GL::DeleteProgram(shaderProgram);
}

// ---- Rendering into a framebuffer, then drawing its texture to the screen -----

TEST_F(TutorialPort, Framebuffer) {
    const char* sceneVertex = "#version 330 core\n"
                              "layout (location = 0) in vec2 aPos;\n"
                              "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";
    // Plain green, so the inverted result of the second pass is easy to tell from a direct copy.
    const char* sceneFragment = "#version 330 core\n"
                                "out vec4 FragColor;\n"
                                "void main() { FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    const char* screenVertex = "#version 330 core\n"
                               "layout (location = 0) in vec2 aPos;\n"
                               "layout (location = 1) in vec2 aTexCoords;\n"
                               "out vec2 TexCoords;\n"
                               "void main() {\n"
                               "    TexCoords = aTexCoords;\n"
                               "    gl_Position = vec4(aPos.x, aPos.y, 0.0, 1.0);\n"
                               "}\n";
    // Inverting turns the green scene into magenta and its black background into white, which
    // shows that the pixels came through the texture and this shader.
    const char* screenFragment = "#version 330 core\n"
                                 "out vec4 FragColor;\n"
                                 "in vec2 TexCoords;\n"
                                 "uniform sampler2D screenTexture;\n"
                                 "void main() {\n"
                                 "    FragColor = vec4(vec3(1.0 - texture(screenTexture, "
                                 "TexCoords)), 1.0);\n" // the tutorials' inversion
                                 "}\n";
    unsigned int sceneShader = LinkProgram(CompileShader(GL::VERTEX_SHADER, sceneVertex),
                                           CompileShader(GL::FRAGMENT_SHADER, sceneFragment));
    unsigned int screenShader = LinkProgram(CompileShader(GL::VERTEX_SHADER, screenVertex),
                                            CompileShader(GL::FRAGMENT_SHADER, screenFragment));

    // A triangle over the left half for the scene, a full-screen quad for the screen.
    float triangle[] = {-1.0f, -1.0f, 0.0f, -1.0f, -1.0f, 1.0f};
    // Each vertex is a position and a texture coordinate. The coordinates run from 0 to 1 as the
    // positions run from -1 to 1, so the texture lands on the window upright and at its own size.
    float quadVertices[] = {// positions   // texCoords
                            -1.0f, 1.0f,  0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f,
                            1.0f,  -1.0f, 1.0f, 0.0f, -1.0f, 1.0f,  0.0f, 1.0f,
                            1.0f,  -1.0f, 1.0f, 0.0f, 1.0f,  1.0f,  1.0f, 1.0f};
    // Each shape has its own vertex array, so switching between the passes takes one bind instead
    // of repeating the attribute setup.
    unsigned int sceneVAO, sceneVBO, quadVAO, quadVBO;
    GL::GenVertexArrays(1, &sceneVAO);
    GL::GenBuffers(1, &sceneVBO);
    GL::BindVertexArray(sceneVAO);
    GL::BindBuffer(GL::ARRAY_BUFFER, sceneVBO);
    GL::BufferData(GL::ARRAY_BUFFER, sizeof(triangle), &triangle, GL::STATIC_DRAW);
    GL::EnableVertexAttribArray(0);
    // Positions only, packed two floats to a vertex; the quad below has a stride of 16 bytes
    // because it also carries texture coordinates.
    GL::VertexAttribPointer(0, 2, GL::FLOAT, GL::FALSE_, 2 * sizeof(float), (void*)0);
    GL::GenVertexArrays(1, &quadVAO);
    GL::GenBuffers(1, &quadVBO);
    GL::BindVertexArray(quadVAO);
    GL::BindBuffer(GL::ARRAY_BUFFER, quadVBO);
    GL::BufferData(GL::ARRAY_BUFFER, sizeof(quadVertices), &quadVertices, GL::STATIC_DRAW);
    GL::EnableVertexAttribArray(0);
    GL::VertexAttribPointer(0, 2, GL::FLOAT, GL::FALSE_, 4 * sizeof(float), (void*)0);
    GL::EnableVertexAttribArray(1);
    GL::VertexAttribPointer(1, 2, GL::FLOAT, GL::FALSE_, 4 * sizeof(float),
                            (void*)(2 * sizeof(float)));

    unsigned int framebuffer;
    GL::GenFramebuffers(1, &framebuffer);
    // Binding to FRAMEBUFFER sets both the draw and the read target, which is why PixelAt() sees
    // the offscreen image during the first pass.
    GL::BindFramebuffer(GL::FRAMEBUFFER, framebuffer);
    unsigned int textureColorbuffer;
    GL::GenTextures(1, &textureColorbuffer);
    GL::BindTexture(GL::TEXTURE_2D, textureColorbuffer);
    // A null pointer reserves storage without filling it. The contents are undefined until the
    // first pass clears them.
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGB, SCR_WIDTH, SCR_HEIGHT, 0, GL::RGB, GL::UNSIGNED_BYTE,
                   NULL);
    // The default minifying filter expects mipmaps, and this texture has level 0 only, so without
    // this line it would be incomplete and could not be sampled properly. At one texel to a pixel,
    // linear filtering hits the texel centres and leaves the colours unchanged.
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::LINEAR);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, GL::LINEAR);
    GL::FramebufferTexture2D(GL::FRAMEBUFFER, GL::COLOR_ATTACHMENT0, GL::TEXTURE_2D,
                             textureColorbuffer, 0);
    unsigned int rbo;
    GL::GenRenderbuffers(1, &rbo);
    GL::BindRenderbuffer(GL::RENDERBUFFER, rbo);
    // One renderbuffer serves both depth and stencil, with the same size as the colour texture.
    GL::RenderbufferStorage(GL::RENDERBUFFER, GL::DEPTH24_STENCIL8, SCR_WIDTH, SCR_HEIGHT);
    GL::FramebufferRenderbuffer(GL::FRAMEBUFFER, GL::DEPTH_STENCIL_ATTACHMENT, GL::RENDERBUFFER,
                                rbo);
    // Checked while the framebuffer is still bound, since the call examines the current binding. A
    // failure is recorded and the test carries on.
    if (GL::CheckFramebufferStatus(GL::FRAMEBUFFER) != GL::FRAMEBUFFER_COMPLETE)
        ADD_FAILURE() << "ERROR::FRAMEBUFFER:: Framebuffer is not complete!";
    GL::BindFramebuffer(GL::FRAMEBUFFER, 0);

    // First pass: the scene into the framebuffer.
    GL::BindFramebuffer(GL::FRAMEBUFFER, framebuffer);
    // The clear that follows sets depth to its default of 1, so the triangle at z 0 passes the
    // test.
    GL::Enable(GL::DEPTH_TEST);
    GL::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GL::Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT);
    GL::UseProgram(sceneShader);
    GL::BindVertexArray(sceneVAO);
    GL::DrawArrays(GL::TRIANGLES, 0, 3);
    // The slanted edge runs from the bottom centre to the top left corner, so halfway up the
    // triangle covers about x 0 to 16: pixel 8 is inside, and pixel 56 is background. Both reads
    // must come before the default framebuffer is bound again.
    EXPECT_EQ(PixelAt(8, 32), (std::array<unsigned char, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(56, 32), (std::array<unsigned char, 4>{0, 0, 0, 255}));

    // Second pass: the framebuffer's texture over the default framebuffer.
    GL::BindFramebuffer(GL::FRAMEBUFFER, 0);
    // This pass clears colour only, so with depth testing left on, the quad would be compared with
    // whatever depth the window already holds.
    GL::Disable(GL::DEPTH_TEST);
    GL::ClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    GL::Clear(GL::COLOR_BUFFER_BIT);
    GL::UseProgram(screenShader);
    GL::Uniform1i(GL::GetUniformLocation(screenShader, "screenTexture"), 0);
    GL::BindVertexArray(quadVAO);
    // The texture can be sampled now because its framebuffer is no longer the draw target; reading
    // a texture while rendering into it gives undefined results.
    GL::BindTexture(GL::TEXTURE_2D, textureColorbuffer);
    GL::DrawArrays(GL::TRIANGLES, 0, 6);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    // The green pixel (0, 255, 0) becomes 255 minus each channel, (255, 0, 255), and the black one
    // becomes white. Alpha is fixed at 1 by the shader.
    EXPECT_EQ(PixelAt(8, 32), (std::array<unsigned char, 4>{255, 0, 255, 255}));
    EXPECT_EQ(PixelAt(56, 32), (std::array<unsigned char, 4>{255, 255, 255, 255}));

    GL::DeleteVertexArrays(1, &sceneVAO);
    GL::DeleteVertexArrays(1, &quadVAO);
    GL::DeleteBuffers(1, &sceneVBO);
    GL::DeleteBuffers(1, &quadVBO);
    GL::DeleteRenderbuffers(1, &rbo);
    GL::DeleteFramebuffers(1, &framebuffer);
    GL::DeleteTextures(1, &textureColorbuffer);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
}

// ---- A compute shader writing an image (OpenGL 4.3) -----------------------------

TEST_F(TutorialPort, ComputeShader) {
    // The shader source repeats these sizes as the divisors 8.0 and 4.0, so they have to change
    // together. Both are powers of two, which makes each quotient exact in a float and allows the
    // comparison below to be exact.
    const unsigned int TEXTURE_WIDTH = 8, TEXTURE_HEIGHT = 4;
    const char* computeShaderSource =
        "#version 430 core\n"
        "layout (local_size_x = 1, local_size_y = 1, local_size_z = 1) in;\n"
        "layout (rgba32f, binding = 0) uniform image2D imgOutput;\n"
        "void main() {\n"
        "    ivec2 texelCoord = ivec2(gl_GlobalInvocationID.xy);\n"
        "    vec4 value = vec4(float(texelCoord.x) / 8.0, float(texelCoord.y) / 4.0, 0.0, 1.0);\n"
        "    imageStore(imgOutput, texelCoord, value);\n"
        "}\n";

    // The limit is queried by index, one axis at a time, so it takes three calls to fill the
    // array.
    int work_grp_cnt[3];
    GL::GetIntegeri_v(GL::MAX_COMPUTE_WORK_GROUP_COUNT, 0, &work_grp_cnt[0]);
    GL::GetIntegeri_v(GL::MAX_COMPUTE_WORK_GROUP_COUNT, 1, &work_grp_cnt[1]);
    GL::GetIntegeri_v(GL::MAX_COMPUTE_WORK_GROUP_COUNT, 2, &work_grp_cnt[2]);
    // OpenGL 4.3 guarantees at least 65535 groups on an axis and 1024 invocations in a group, so
    // these bounds hold on a conforming driver.
    EXPECT_GE(work_grp_cnt[0], 65535);
    int work_grp_inv;
    GL::GetIntegerv(GL::MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &work_grp_inv);
    EXPECT_GE(work_grp_inv, 1024);

    unsigned int texture;
    GL::GenTextures(1, &texture);
    GL::ActiveTexture(GL::TEXTURE0);
    GL::BindTexture(GL::TEXTURE_2D, texture);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_S, GL::CLAMP_TO_EDGE);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_T, GL::CLAMP_TO_EDGE);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, GL::LINEAR);
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::LINEAR);
    // The float format matches rgba32f in the shader and the format given to BindImageTexture
    // below, so the values are stored without rounding to 8 bits.
    GL::TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA32F, TEXTURE_WIDTH, TEXTURE_HEIGHT, 0, GL::RGBA,
                   GL::FLOAT, NULL);
    // Image unit 0 is the one named by binding = 0 in the shader. The other arguments pick level 0
    // and a single, unlayered image.
    GL::BindImageTexture(0, texture, 0, GL::FALSE_, 0, GL::READ_WRITE, GL::RGBA32F);

    unsigned int compute = CompileShader(GL::COMPUTE_SHADER, computeShaderSource);
    // Built by hand because LinkProgram() expects a vertex and a fragment shader, while a compute
    // program has just one stage.
    unsigned int ID = GL::CreateProgram();
    GL::AttachShader(ID, compute);
    GL::LinkProgram(ID);
    int success;
    GL::GetProgramiv(ID, GL::LINK_STATUS, &success);
    // Stops the test here, as there would be nothing to dispatch without a linked program.
    ASSERT_TRUE(success);
    GL::DeleteShader(compute);

    GL::UseProgram(ID);
    // The local size is 1 x 1 x 1, so 8 x 4 x 1 groups give 32 invocations, one for each texel.
    GL::DispatchCompute((unsigned int)TEXTURE_WIDTH, (unsigned int)TEXTURE_HEIGHT, 1);
    GL::MemoryBarrier_(GL::SHADER_IMAGE_ACCESS_BARRIER_BIT);

    // Four floats for each of the 32 texels, 128 in all, which is what GetTexImage writes for RGBA
    // and FLOAT.
    std::vector<float> pixels(TEXTURE_WIDTH * TEXTURE_HEIGHT * 4);
    GL::GetTexImage(GL::TEXTURE_2D, 0, GL::RGBA, GL::FLOAT, pixels.data());
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    for (unsigned int y = 0; y < TEXTURE_HEIGHT; ++y) {
        for (unsigned int x = 0; x < TEXTURE_WIDTH; ++x) {
            // Rows follow one another without padding. Texel (3, 2) starts at (2 * 8 + 3) * 4 = 76
            // and should hold 0.375 and 0.5 in its first two channels.
            const float* texel = &pixels[(y * TEXTURE_WIDTH + x) * 4];
            EXPECT_EQ(texel[0], static_cast<float>(x) / 8.0f) << x << "," << y;
            EXPECT_EQ(texel[1], static_cast<float>(y) / 4.0f) << x << "," << y;
            EXPECT_EQ(texel[3], 1.0f);
        }
    }
    GL::DeleteTextures(1, &texture);
    GL::DeleteProgram(ID);
}

// ---- A debug context and its message callback -----------------------------------

struct DebugMessages {
    // Both vectors grow together in the callback, so an index in one refers to the same message in
    // the other.
    std::vector<GLenum> types;
    std::vector<std::string> texts;
};

// Runs inside the OpenGL call that caused the message. Its userParam must be the DebugMessages
// registered with it; OpenGL hands that pointer back as const, so the constness is cast away
// before anything is stored.
void KIVO_APIENTRY glDebugOutput(GLenum source, GLenum type, unsigned int id, GLenum severity,
                                 GLsizei length, const char* message, const void* userParam) {
    static_cast<void>(source);
    static_cast<void>(id);
    static_cast<void>(severity);
    // The tutorials print; this keeps what arrived.
    auto* seen = static_cast<DebugMessages*>(const_cast<void*>(userParam));
    seen->types.push_back(type);
    // Copies the text, because the driver's string need not outlive the callback. The length does
    // not count the terminator.
    seen->texts.emplace_back(message, static_cast<std::size_t>(length));
}

// Makes its own window and context, since the debug option has to be given when the context is
// created.
TEST(TutorialPortDebug, DebugContext) {
    OffscreenWindow window(SCR_WIDTH, SCR_HEIGHT);
    ContextOptions options; // the window library's "debug context" hint
    options.debug = true;
    // Nothing below can work without a context, so a zero in element 1 ends the test and prints
    // the last error.
    ASSERT_NE(GL::Init(window.Handle(), options)[1], 0) << GL::LastError();

    std::ostringstream out;
    out << "OpenGL " << GL::GetString(GL::VERSION) << ", " << GL::GetString(GL::RENDERER);
    // Streaming the returned strings must give the same text as joining their str() values.
    EXPECT_EQ(out.str(), "OpenGL " + GL::GetString(GL::VERSION).str() + ", " +
                             GL::GetString(GL::RENDERER).str());
    EXPECT_FALSE(GL::GetString(GL::RENDERER).empty());

    // OpenGL holds the address of this local while the callback is registered, so it has to stay
    // alive until the callback is removed at the end.
    DebugMessages seen;
    int flags;
    GL::GetIntegerv(GL::CONTEXT_FLAGS, &flags);
    ASSERT_TRUE(flags & GL::CONTEXT_FLAG_DEBUG_BIT);
    // The assertion above ends the test when the bit is missing, so this branch is taken whenever
    // the line is reached.
    if (flags & GL::CONTEXT_FLAG_DEBUG_BIT) {
        GL::Enable(GL::DEBUG_OUTPUT);
        // Makes the driver call back on this thread before the offending call returns. The checks
        // below can then read seen at once and without a lock.
        GL::Enable(GL::DEBUG_OUTPUT_SYNCHRONOUS);
        GL::DebugMessageCallback(glDebugOutput, &seen);
        // An empty list of ids with DONT_CARE for source, type and severity selects all messages,
        // including severities that are off by default.
        GL::DebugMessageControl(GL::DONT_CARE, GL::DONT_CARE, GL::DONT_CARE, 0, nullptr, GL::TRUE_);
    }

    // An error, and the application's own message.
    GL::BindTexture(GL::TEXTURE_2D, 0);
    // CLAMP_TO_EDGE is a wrap mode and not a filter, so this raises INVALID_ENUM and with it an
    // error message.
    GL::TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::CLAMP_TO_EDGE);
    // A negative length tells OpenGL that the text ends at its zero byte; the callback then
    // receives the length 7.
    GL::DebugMessageInsert(GL::DEBUG_SOURCE_APPLICATION, GL::DEBUG_TYPE_MARKER, 0,
                           GL::DEBUG_SEVERITY_NOTIFICATION, -1, "frame 1");
    // Guards front() and back() against an empty vector. A lower bound is used because a driver
    // may add messages of its own, so only the first and the last are examined.
    ASSERT_GE(seen.types.size(), 2u);
    EXPECT_EQ(seen.types.front(), GL::DEBUG_TYPE_ERROR);
    EXPECT_EQ(seen.types.back(), GL::DEBUG_TYPE_MARKER);
    EXPECT_EQ(seen.texts.back(), "frame 1");
    // Reporting through the callback does not consume the error, which stays set until GetError()
    // fetches it.
    EXPECT_EQ(GL::GetError(), GL::INVALID_ENUM);
    // Unregisters before seen goes out of scope, so that a later message cannot write into a dead
    // object.
    GL::DebugMessageCallback(nullptr, nullptr);
}

// ---- A uniform buffer shared by two programs --------------------------------------

TEST_F(TutorialPort, UniformBuffer) {
    // Under std140 the two matrices have a fixed layout, projection at byte 0 and view at byte 64,
    // so the test can fill the buffer without asking for offsets.
    const char* vertexShaderSource = "#version 330 core\n"
                                     "layout (location = 0) in vec2 aPos;\n"
                                     "layout (std140) uniform Matrices {\n"
                                     "    mat4 projection;\n"
                                     "    mat4 view;\n"
                                     "};\n"
                                     "void main() {\n"
                                     "    gl_Position = projection * view * vec4(aPos, 0.0, 1.0);\n"
                                     "}\n";
    const char* redSource = "#version 330 core\n"
                            "out vec4 FragColor;\n"
                            "void main() { FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    const char* blueSource = "#version 330 core\n"
                             "out vec4 FragColor;\n"
                             "void main() { FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    // Both programs share the vertex source and differ only in colour, so the pixel tells which
    // one drew.
    unsigned int shaderRed = LinkProgram(CompileShader(GL::VERTEX_SHADER, vertexShaderSource),
                                         CompileShader(GL::FRAGMENT_SHADER, redSource));
    unsigned int shaderBlue = LinkProgram(CompileShader(GL::VERTEX_SHADER, vertexShaderSource),
                                          CompileShader(GL::FRAGMENT_SHADER, blueSource));

    // A block index belongs to its program, so it is looked up in each one; the two need not be
    // equal.
    unsigned int uniformBlockIndexRed = GL::GetUniformBlockIndex(shaderRed, "Matrices");
    unsigned int uniformBlockIndexBlue = GL::GetUniformBlockIndex(shaderBlue, "Matrices");
    // Points both blocks at binding point 0. This is how the two programs come to share one buffer
    // without setting matrices for each.
    GL::UniformBlockBinding(shaderRed, uniformBlockIndexRed, 0);
    GL::UniformBlockBinding(shaderBlue, uniformBlockIndexBlue, 0);

    unsigned int uboMatrices;
    GL::GenBuffers(1, &uboMatrices);
    GL::BindBuffer(GL::UNIFORM_BUFFER, uboMatrices);
    // Reserves 2 * 16 * 4 = 128 bytes, room for both matrices, and leaves the contents undefined
    // until they are written below.
    GL::BufferData(GL::UNIFORM_BUFFER, 2 * 16 * sizeof(float), NULL, GL::STATIC_DRAW);
    GL::BindBuffer(GL::UNIFORM_BUFFER, 0);
    // Attaches the whole buffer to binding point 0, where the programs look for it. Later binds of
    // 0 to plain UNIFORM_BUFFER do not remove this indexed binding.
    GL::BindBufferRange(GL::UNIFORM_BUFFER, 0, uboMatrices, 0, 2 * 16 * sizeof(float));

    // KIVO's matrix arrays in place of a matrix library: a projection of
    // -2..2 onto the window, and a view that moves everything right by 1.
    std::array<float, 16> projection = KIVO::Ortho(-2.0f, 2.0f, -2.0f, 2.0f, -1.0f, 1.0f);
    std::array<float, 16> view = KIVO::Translate(1.0f, 0.0f, 0.0f);
    // BufferSubData writes to the buffer bound to the plain target, which was released above, so
    // it has to be bound again.
    GL::BindBuffer(GL::UNIFORM_BUFFER, uboMatrices);
    GL::BufferSubData(GL::UNIFORM_BUFFER, 0, 16 * sizeof(float), projection.data());
    // The view goes in at byte 64, right behind the projection, in the order in which the block
    // declares them.
    GL::BufferSubData(GL::UNIFORM_BUFFER, 16 * sizeof(float), 16 * sizeof(float), view.data());
    GL::BindBuffer(GL::UNIFORM_BUFFER, 0);

    // A unit square at x -1..0 (left of centre), moved by the view to 0..1.
    float square[] = {-1.0f, -0.5f, 0.0f, -0.5f, 0.0f, 0.5f, -1.0f, -0.5f, 0.0f, 0.5f, -1.0f, 0.5f};
    unsigned int VAO, VBO;
    GL::GenVertexArrays(1, &VAO);
    GL::GenBuffers(1, &VBO);
    GL::BindVertexArray(VAO);
    GL::BindBuffer(GL::ARRAY_BUFFER, VBO);
    GL::BufferData(GL::ARRAY_BUFFER, sizeof(square), square, GL::STATIC_DRAW);
    GL::EnableVertexAttribArray(0);
    GL::VertexAttribPointer(0, 2, GL::FLOAT, GL::FALSE_, 2 * sizeof(float), (void*)0);

    GL::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GL::Clear(GL::COLOR_BUFFER_BIT);
    GL::UseProgram(shaderRed);
    // The vertex array is still bound from the setup, and six vertices make the two triangles of
    // the square.
    GL::DrawArrays(GL::TRIANGLES, 0, 6);
    EXPECT_EQ(GL::GetError(), GL::NO_ERROR_);
    // Window x 32..48 is world 0..1.
    EXPECT_EQ(PixelAt(40, 32), (std::array<unsigned char, 4>{255, 0, 0, 255}));
    // Without the view the square would cover window x 16 to 32 and colour this pixel red. Black
    // here shows that the view matrix was read and moved it away.
    EXPECT_EQ(PixelAt(24, 32), (std::array<unsigned char, 4>{0, 0, 0, 255}));
    // The other program reads the same block.
    GL::UseProgram(shaderBlue);
    GL::DrawArrays(GL::TRIANGLES, 0, 6);
    // Nothing is cleared or uploaded in between, so blue over the earlier red shows that the
    // second program took the same matrices and drew in the same place.
    EXPECT_EQ(PixelAt(40, 32), (std::array<unsigned char, 4>{0, 0, 255, 255}));

    GL::DeleteVertexArrays(1, &VAO);
    GL::DeleteBuffers(1, &VBO);
    GL::DeleteBuffers(1, &uboMatrices);
    GL::DeleteProgram(shaderRed);
    GL::DeleteProgram(shaderBlue);
}

} // namespace
