/*
 * Uploads a lit, textured torus once and then redraws it from a frame number. The constructor
 * links the program, fills the buffers and texture, sets the uniforms that stay fixed, and ends in
 * Resize, which fills projection_. Draw changes no member: it joins projection_ and view_ with a
 * model matrix computed from the frame. Each step talks to the GL context current on the calling
 * thread, so that context must exist before a Scene is built.
 */
#include "Scene.hpp"

#include <cmath>
#include <stdexcept>

#include "Mesh.hpp"
#include "Shaders.hpp"
#include "kivo/Drawing.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"

namespace demo {

using kivo::GL;
using kivo::KIVO;

namespace {

constexpr std::array<float, 3> kEye = {0.0f, 1.1f, 4.2f};

std::int32_t Attribute(std::uint32_t program, const char* name) {
    // GL reports -1 also for an attribute that is declared but has no effect on the output, so
    // dropping a use in the shader can trigger the throw below.
    const std::int32_t location = GL::GetAttribLocation(program, name);
    if (location < 0) {
        throw std::runtime_error(std::string("the demo's shader program has no attribute ") + name);
    }
    return location;
}

// Binds `buffer` and feeds it to attribute `location`, `size` floats per vertex.
void BindAttribute(std::uint32_t buffer, std::int32_t location, std::int32_t size) {
    GL::BindBuffer(GL::ARRAY_BUFFER, buffer);
    // The attribute remembers the buffer bound at this moment, so the bind has to come first.
    // Stride 0 means tightly packed floats.
    GL::VertexAttribPointer(location, size, GL::FLOAT, 0, 0, 0);
    GL::EnableVertexAttribArray(location);
}

} // namespace

Scene::Scene(const std::string& texturePath, int width, int height) {
    program_ = KIVO::CreateLinkProgram(kVertexShader, kFragmentShader);
    if (GL::GetProgramiv(program_, GL::LINK_STATUS) == 0) {
        throw std::runtime_error("the demo's shader program did not link: " +
                                 GL::GetProgramInfoLog(program_));
    }
    aPosition_ = Attribute(program_, "aPosition");
    aNormal_ = Attribute(program_, "aNormal");
    aTexcoord_ = Attribute(program_, "aTexcoord");
    uMvp_ = GL::GetUniformLocation(program_, "uMvp");
    uModel_ = GL::GetUniformLocation(program_, "uModel");

    // Flat faces: every quad has its own vertices, so the face normal that CreateNormal
    // stores at them is the only normal those vertices ever get.
    const Mesh mesh = MakeFlatTorus(1.0f, 0.42f, 36, 18, 6, 2);
    const std::vector<float> normals = KIVO::CreateNormal(mesh.positions, mesh.indices);
    positions_ = KIVO::CreateBufferData(GL::ARRAY_BUFFER, mesh.positions, GL::STATIC_DRAW);
    normals_ = KIVO::CreateBufferData(GL::ARRAY_BUFFER, normals, GL::STATIC_DRAW);
    texcoords_ = KIVO::CreateBufferData(GL::ARRAY_BUFFER, mesh.texcoords, GL::STATIC_DRAW);
    indices_ = KIVO::CreateBufferData(GL::ELEMENT_ARRAY_BUFFER, mesh.indices, GL::STATIC_DRAW);
    indexCount_ = static_cast<std::int32_t>(mesh.indices.size());

    kivo::Bitmap bitmap = kivo::Bitmap::FromFile(texturePath);
    texture_ = GL::CreateTexture();
    GL::BindTexture(texture_);
    KIVO::TexImage2D(bitmap);
    KIVO::TexParameterFilter(GL::LINEAR);

    // What stays the same from frame to frame: camera, light, texture unit, depth test.
    KIVO::LookAt(kEye[0], kEye[1], kEye[2], 0, 0, 0, 0, 1, 0, view_);
    const float lx = 0.45f, ly = 0.75f, lz = 0.5f;
    // The shader uses uLightDir without normalizing it. The squares add up to 1.015, so the length
    // is about 1.007 and the direction becomes roughly (0.447, 0.744, 0.496).
    const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
    const std::array<float, 3> lightDir = {lx / length, ly / length, lz / length};
    // Uniform calls write to the program in use, so this precedes them.
    GL::UseProgram(program_);
    GL::Uniform3fv(GL::GetUniformLocation(program_, "uLightDir"), 1, lightDir);
    GL::Uniform3fv(GL::GetUniformLocation(program_, "uEye"), 1, kEye);
    GL::Uniform1i(GL::GetUniformLocation(program_, "uTexture"), 0);
    GL::Enable(GL::DEPTH_TEST);
    GL::ClearColor(0.08f, 0.09f, 0.12f, 1.0f);
    Resize(width, height);
}

void Scene::Resize(int width, int height) {
    GL::Viewport(0, 0, width, height);
    // A height of 0 counts as 1 to avoid dividing by zero; 800 x 600 gives 1.333.
    const float aspect = static_cast<float>(width) / static_cast<float>(height > 0 ? height : 1);
    KIVO::Perspective(45.0f, aspect, 0.1f, 100.0f, projection_);
}

void Scene::Draw(std::int64_t frame) const {
    const auto t = static_cast<float>(frame);
    // Spin about the vertical axis while the tilt rocks back and forth.
    std::array<float, 16> model = KIVO::RotateY(0.03f * t);
    // The tilt swings between 0.40 and 1.10, starting at 0.75 for frame 0.
    KIVO::RotateX(0.75f + 0.35f * std::sin(0.021f * t), model);
    // The model matrix acts on a point first, then the view, then the projection.
    const std::array<float, 16> mvp = KIVO::Multiply(projection_, KIVO::Multiply(view_, model));

    GL::Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT);
    GL::UseProgram(program_);
    GL::UniformMatrix4fv(uMvp_, 1, 0, mvp);
    GL::UniformMatrix4fv(uModel_, 1, 0, model);
    GL::BindTexture(texture_);
    BindAttribute(positions_, aPosition_, 3);
    BindAttribute(normals_, aNormal_, 3);
    BindAttribute(texcoords_, aTexcoord_, 2);
    // With an element buffer bound, the last argument of DrawElements is a byte offset into it.
    GL::BindBuffer(GL::ELEMENT_ARRAY_BUFFER, indices_);
    GL::DrawElements(GL::TRIANGLES, indexCount_, GL::UNSIGNED_SHORT, std::int32_t{0});
}

} // namespace demo
