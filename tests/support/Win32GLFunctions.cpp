// The OpenGL functions after 1.1 that the tests call by name. Linux's libOpenGL
// exports them; Windows' opengl32 does not, so here each one is looked up with
// wglGetProcAddress for the current context on its first call.
#define GL_GLEXT_PROTOTYPES 1
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>
#include <string>

namespace {

// The function `name` of the current context, as type `Proc`; throws when there is none.
template <typename Proc>
Proc Resolve(Proc& cached, const char* name) {
    if (cached == nullptr) {
        const auto found = reinterpret_cast<void (*)()>(wglGetProcAddress(name));
        if (found == nullptr) {
            throw std::runtime_error(std::string("test support: no ") + name);
        }
        cached = reinterpret_cast<Proc>(found);
    }
    return cached;
}

} // namespace

// Defines `name` with the parameter list `params` forwarding `args`.
#define KIVO_TEST_FORWARD(result, name, params, args)                                              \
    extern "C" result APIENTRY name params {                                                       \
        static result(APIENTRY* cached) params = nullptr;                                          \
        return Resolve(cached, #name) args;                                                        \
    }

KIVO_TEST_FORWARD(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
KIVO_TEST_FORWARD(void, glBufferData,
                  (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                  (target, size, data, usage))
KIVO_TEST_FORWARD(GLuint, glCreateProgram, (void), ())
KIVO_TEST_FORWARD(void, glDeleteProgram, (GLuint program), (program))
KIVO_TEST_FORWARD(void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
KIVO_TEST_FORWARD(void, glGetAttachedShaders,
                  (GLuint program, GLsizei maxCount, GLsizei* count, GLuint* shaders),
                  (program, maxCount, count, shaders))
KIVO_TEST_FORWARD(void, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint* params),
                  (target, pname, params))
KIVO_TEST_FORWARD(void, glGetBufferSubData,
                  (GLenum target, GLintptr offset, GLsizeiptr size, void* data),
                  (target, offset, size, data))
KIVO_TEST_FORWARD(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* params),
                  (program, pname, params))
KIVO_TEST_FORWARD(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params),
                  (shader, pname, params))
KIVO_TEST_FORWARD(const GLubyte*, glGetStringi, (GLenum name, GLuint index), (name, index))
KIVO_TEST_FORWARD(GLboolean, glIsProgram, (GLuint program), (program))
KIVO_TEST_FORWARD(GLboolean, glIsShader, (GLuint shader), (shader))
KIVO_TEST_FORWARD(GLenum, glCheckFramebufferStatus, (GLenum target), (target))
KIVO_TEST_FORWARD(GLuint, glCreateShader, (GLenum type), (type))
KIVO_TEST_FORWARD(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
KIVO_TEST_FORWARD(void, glGetBufferParameteri64v, (GLenum target, GLenum pname, GLint64* params),
                  (target, pname, params))
KIVO_TEST_FORWARD(void, glGetShaderSource,
                  (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source),
                  (shader, bufSize, length, source))
KIVO_TEST_FORWARD(void, glGetUniformfv, (GLuint program, GLint location, GLfloat* params),
                  (program, location, params))
KIVO_TEST_FORWARD(void, glGetUniformiv, (GLuint program, GLint location, GLint* params),
                  (program, location, params))
KIVO_TEST_FORWARD(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint* params),
                  (index, pname, params))
KIVO_TEST_FORWARD(GLboolean, glIsBuffer, (GLuint buffer), (buffer))
KIVO_TEST_FORWARD(void, glGetProgramInfoLog,
                  (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
                  (program, bufSize, length, infoLog))
