// Everything the demo puts on the GPU, and the drawing of one frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace demo {

class Scene {
public:
    // Builds the shader program, the mesh buffers and the texture (loaded from the PNG
    // at `texturePath`) on the context current on this thread. Throws std::runtime_error
    // when the texture cannot be loaded or the program does not link.
    Scene(const std::string& texturePath, int width, int height);

    // New frame size: updates the viewport and the projection's aspect ratio.
    void Resize(int width, int height);

    // Clears and draws frame number `frame`; the pose follows from the number alone, so
    // a run of N frames always ends on the same picture.
    void Draw(std::int64_t frame) const;

private:
    std::uint32_t program_ = 0;
    std::uint32_t positions_ = 0, normals_ = 0, texcoords_ = 0, indices_ = 0;
    std::uint32_t texture_ = 0;
    std::int32_t indexCount_ = 0;
    std::int32_t aPosition_ = -1, aNormal_ = -1, aTexcoord_ = -1;
    std::int32_t uMvp_ = -1, uModel_ = -1;
    std::array<float, 16> view_{};
    std::array<float, 16> projection_{};
};

} // namespace demo
