// The typed operations of GL over commands of the complete table: uniform
// arrays, draw buffers and single-object creations, deletions and queries.
#include "gl/CommandTable.hpp"
#include "kivo/GL.hpp"

namespace kivo {

// Uniform2fv, for example, calls glUniform2fv, and __func__ makes a failure name GL::Uniform2fv. T
// must be the component type of the command; count is in array elements, so Uniform2fv with count
// 3 reads 6 floats from v.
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
    // count is in matrices of 4 floats each: a count of 2 reads 8 floats.
    KIVO_COMMAND(glUniformMatrix2fv)(location, count, transpose, static_cast<const float*>(v));
}

void GL::UniformMatrix3fv(std::int32_t location, std::int32_t count, std::uint8_t transpose,
                          const void* v) {
    // Each matrix is 9 floats, tightly packed.
    KIVO_COMMAND(glUniformMatrix3fv)(location, count, transpose, static_cast<const float*>(v));
}

void GL::DrawBuffers(std::int32_t n, const void* bufs) {
    KIVO_COMMAND(glDrawBuffers)(n, static_cast<const std::uint32_t*>(bufs));
}

void GL::DeleteFramebuffer(std::uint32_t framebuffer) {
    // A core profile has no EXT entry: its names (GenFramebuffer) go to the
    // core call, which deletes from the same names.
    if (detail::LoadedCommand(detail::command::glDeleteFramebuffersEXT) == nullptr &&
        detail::LoadedCommand(detail::command::glDeleteFramebuffers) != nullptr) {
        KIVO_COMMAND(glDeleteFramebuffers)(1, &framebuffer);
        return;
    }
    // Also reached when neither name is loaded; it then throws, naming glDeleteFramebuffersEXT.
    KIVO_COMMAND(glDeleteFramebuffersEXT)(1, &framebuffer);
}

void GL::DeleteRenderbuffer(std::uint32_t renderbuffer) {
    KIVO_COMMAND(glDeleteRenderbuffers)(1, &renderbuffer);
}

// The name starts at 0, so a call that OpenGL refuses returns 0, which is no framebuffer object.
// The other single-object creations below work the same way.
std::uint32_t GL::GenFramebuffer() {
    std::uint32_t framebuffer = 0;
    KIVO_COMMAND(glGenFramebuffers)(1, &framebuffer);
    return framebuffer;
}

// The operation is spelled out because __func__ would put GenFramebuffersAt in the message. The
// array must have room for n names.
void GL::GenFramebuffersAt(std::int32_t n, std::uint32_t* framebuffers) {
    detail::Command<registry::glGenFramebuffers>(detail::command::glGenFramebuffers,
                                                 "GenFramebuffers")(n, framebuffers);
}

// glCreateTextures fixes the target at creation, so the texture can be used by name without being
// bound first.
std::uint32_t GL::CreateTexture(std::uint32_t target) {
    std::uint32_t texture = 0;
    KIVO_COMMAND(glCreateTextures)(target, 1, &texture);
    return texture;
}

// The Dsa argument is not read. glCreateBuffers makes the object itself, whereas a name from
// glGenBuffers becomes a buffer only when first bound.
std::uint32_t GL::CreateBuffer(Dsa) {
    std::uint32_t buffer = 0;
    KIVO_COMMAND(glCreateBuffers)(1, &buffer);
    return buffer;
}

std::uint32_t GL::CreateVertexArray(Dsa) {
    std::uint32_t ary = 0;
    KIVO_COMMAND(glCreateVertexArrays)(1, &ary);
    return ary;
}

std::uint32_t GL::CreateFramebuffer(Dsa) {
    std::uint32_t framebuffer = 0;
    KIVO_COMMAND(glCreateFramebuffers)(1, &framebuffer);
    return framebuffer;
}

std::uint32_t GL::CreateRenderbuffer(Dsa) {
    std::uint32_t renderbuffer = 0;
    KIVO_COMMAND(glCreateRenderbuffers)(1, &renderbuffer);
    return renderbuffer;
}

// Uses glGenQueries, so despite its name this only reserves a name; the query object comes into
// being when the query is first used.
std::uint32_t GL::CreateQuery() {
    std::uint32_t query = 0;
    KIVO_COMMAND(glGenQueries)(1, &query);
    return query;
}

// OpenGL silently ignores a name of 0, but a missing command still throws.
void GL::DeleteQuery(std::uint32_t query) {
    KIVO_COMMAND(glDeleteQueries)(1, &query);
}

} // namespace kivo
