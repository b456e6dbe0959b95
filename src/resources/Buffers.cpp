#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"

namespace kivo {

std::uint32_t KIVO::CreateBuffer(std::uint32_t target, std::int32_t size, std::uint32_t usage) {
    const std::uint32_t buffer = GL::CreateBuffer();
    GL::BindBuffer(target, buffer);
    GL::BufferData(target, static_cast<std::int64_t>(size), nullptr, usage);
    return buffer;
}

} // namespace kivo
