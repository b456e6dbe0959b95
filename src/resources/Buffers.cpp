#include <cstdint>

#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"

namespace kivo {

std::uint32_t KIVO::CreateBuffer(std::uint32_t target, std::int32_t size, std::uint32_t usage) {
    const std::uint32_t buffer = GL::CreateBuffer();
    GL::BindBuffer(target, buffer);
    GL::BufferData(target, static_cast<std::int64_t>(size), nullptr, usage);
    return buffer;
}

std::uint32_t KIVO::CreateBuffer(std::uint32_t target, std::int64_t size, std::uint32_t usage) {
    detail::RequireNotNegative("KIVO::CreateBuffer", "size", size);
    // OpenGL's byte counts are address-sized: 32 bits on 32-bit systems.
    static_cast<void>(detail::AddressSized("KIVO::CreateBuffer", "size", size));
    const std::uint32_t buffer = GL::CreateBuffer();
    GL::BindBuffer(target, buffer);
    GL::BufferData(target, size, nullptr, usage);
    return buffer;
}

} // namespace kivo
