// The length check of DrawElements with indices in client memory.
#include "kivo/GL.hpp"

namespace kivo::detail {

void RequireIndices(const char* operation, std::int32_t count, std::uint32_t type,
                    std::size_t elementSize, std::size_t given) {
    RequireNotNegative(operation, "count", count);
    std::int32_t elementBuffer = 0;
    gl11::glGetIntegerv(GL::ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (elementBuffer != 0) {
        return; // the address is an offset into that buffer
    }
    std::uint64_t indexBytes = 0;
    switch (type) {
    case GL::UNSIGNED_BYTE:
        indexBytes = 1;
        break;
    case GL::UNSIGNED_SHORT:
        indexBytes = 2;
        break;
    case GL::UNSIGNED_INT:
        indexBytes = 4;
        break;
    default:
        return; // OpenGL refuses the type and reads nothing
    }
    const std::uint64_t bytes = indexBytes * static_cast<std::uint64_t>(count);
    RequireElements(operation, bytes / elementSize + (bytes % elementSize != 0), given);
}

} // namespace kivo::detail
