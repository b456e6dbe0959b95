// The typed operations of GL over commands of the complete table: uniform
// arrays, draw buffers and single-object deletions and queries.
#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo {

#define KIVO_DETAIL_UNIFORM_ADDRESS(name, T)                                                       \
    void GL::name(std::int32_t location, std::int32_t count, const void* v) {                      \
        KIVO_COMMAND(gl##name)(location, count, static_cast<const T*>(v));                         \
    }
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform1fv, float)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform2fv, float)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform1iv, std::int32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform2iv, std::int32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform3iv, std::int32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform4iv, std::int32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform1uiv, std::uint32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform2uiv, std::uint32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform3uiv, std::uint32_t)
KIVO_DETAIL_UNIFORM_ADDRESS(Uniform4uiv, std::uint32_t)
#undef KIVO_DETAIL_UNIFORM_ADDRESS

void GL::UniformMatrix2fv(std::int32_t location, std::int32_t count, std::uint8_t transpose,
                          const void* v) {
    KIVO_COMMAND(glUniformMatrix2fv)(location, count, transpose, static_cast<const float*>(v));
}

void GL::UniformMatrix3fv(std::int32_t location, std::int32_t count, std::uint8_t transpose,
                          const void* v) {
    KIVO_COMMAND(glUniformMatrix3fv)(location, count, transpose, static_cast<const float*>(v));
}

void GL::DrawBuffers(std::int32_t n, const void* bufs) {
    KIVO_COMMAND(glDrawBuffers)(n, static_cast<const std::uint32_t*>(bufs));
}

void GL::DeleteFramebuffer(std::uint32_t framebuffer) {
    KIVO_COMMAND(glDeleteFramebuffersEXT)(1, &framebuffer);
}

void GL::DeleteRenderbuffer(std::uint32_t renderbuffer) {
    KIVO_COMMAND(glDeleteRenderbuffers)(1, &renderbuffer);
}

std::uint32_t GL::CreateQuery() {
    std::uint32_t query = 0;
    KIVO_COMMAND(glGenQueries)(1, &query);
    return query;
}

void GL::DeleteQuery(std::uint32_t query) {
    KIVO_COMMAND(glDeleteQueries)(1, &query);
}

} // namespace kivo
