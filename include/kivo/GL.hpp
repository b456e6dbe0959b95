// kivo::GL: one OpenGL rendering context bound to a window, the entry points
// loaded after OpenGL 1.1, the named enumerants, and thin typed wrappers over
// OpenGL and GLU calls.
//
// All operations are static. Every operation that reaches OpenGL belongs to the
// thread on which the context made by GL::Init is current. OpenGL's error flag
// is never read: results come back as OpenGL gives them.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kivo/Window.hpp"
#include "kivo/detail/EntryPoints.hpp"

namespace kivo {

// Thrown by an operation whose entry point is null (GL::Init has not run, or the
// current context does not offer the function). OpenGL is not called.
class MissingEntryPoint : public std::runtime_error {
public:
    // `operation` is the kivo operation ("GL::UseProgram"), `function` the
    // OpenGL function it needed ("glUseProgram").
    MissingEntryPoint(std::string_view operation, std::string_view function);

    // The OpenGL function that was missing.
    const std::string& function() const noexcept { return function_; }

private:
    std::string function_;
};

class GL {
public:
    GL() = default;

    // ---- Named enumerants ------------------------------------------------------
    // Standard OpenGL values; all unsigned 32-bit except NEAREST and REPEAT.
    static constexpr std::uint32_t ALPHA = 0x1906;
    static constexpr std::uint32_t ALPHA_TEST = 0x0BC0;
    static constexpr std::uint32_t AMBIENT = 0x1200;
    static constexpr std::uint32_t ARRAY_BUFFER = 0x8892;
    static constexpr std::uint32_t BGRA_EXT = 0x80E1;
    static constexpr std::uint32_t BLEND = 0x0BE2;
    static constexpr std::uint32_t BYTE = 0x1400;
    static constexpr std::uint32_t C4UB_V2F = 0x2A22;
    static constexpr std::uint32_t C4UB_V3F = 0x2A23;
    static constexpr std::uint32_t COLOR_ARRAY = 0x8076;
    static constexpr std::uint32_t COLOR_ATTACHMENT0 = 0x8CE0;
    static constexpr std::uint32_t COLOR_BUFFER_BIT = 0x4000;
    static constexpr std::uint32_t COMPILE_STATUS = 0x8B81;
    static constexpr std::uint32_t CLAMP_TO_EDGE = 0x812F;
    static constexpr std::uint32_t CURRENT_COLOR = 0x0B00;
    static constexpr std::uint32_t CULL_FACE = 0x0B44;
    static constexpr std::uint32_t DEPTH_ATTACHMENT = 0x8D00;
    static constexpr std::uint32_t DEPTH_BUFFER_BIT = 0x0100;
    static constexpr std::uint32_t DEPTH_COMPONENT16 = 0x81A5;
    static constexpr std::uint32_t DEPTH_TEST = 0x0B71;
    static constexpr std::uint32_t DIFFUSE = 0x1201;
    static constexpr std::uint32_t DOUBLE = 0x140A;
    static constexpr std::uint32_t DYNAMIC_DRAW = 0x88E8;
    static constexpr std::uint32_t ELEMENT_ARRAY_BUFFER = 0x8893;
    static constexpr std::uint32_t FLOAT = 0x1406;
    static constexpr std::uint32_t FRAGMENT_SHADER = 0x8B30;
    static constexpr std::uint32_t FRAMEBUFFER = 0x8D40;
    static constexpr std::uint32_t GEQUAL = 0x0206;
    static constexpr std::uint32_t GREATER = 0x0204;
    static constexpr std::uint32_t INFO_LOG_LENGTH = 0x8B84;
    static constexpr std::uint32_t INDEX_ARRAY = 0x8077;
    static constexpr std::uint32_t INT = 0x1404;
    static constexpr std::uint32_t LEQUAL = 0x0203;
    static constexpr std::uint32_t LINEAR = 0x2601;
    static constexpr std::uint32_t LINES = 0x0001;
    static constexpr std::uint32_t LIGHT0 = 0x4000;
    static constexpr std::uint32_t LIGHTING = 0x0B50;
    static constexpr std::int32_t NEAREST = 0x2600;
    static constexpr std::uint32_t NORMAL_ARRAY = 0x8075;
    static constexpr std::uint32_t ONE = 0x0001;
    static constexpr std::uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
    static constexpr std::uint32_t POSITION = 0x1203;
    static constexpr std::uint32_t PROJECTION = 0x1701;
    static constexpr std::uint32_t RENDERBUFFER = 0x8D41;
    static constexpr std::int32_t REPEAT = 0x2901;
    static constexpr std::uint32_t RGBA = 0x1908;
    static constexpr std::uint32_t SHORT = 0x1402;
    static constexpr std::uint32_t SRC_ALPHA = 0x0302;
    static constexpr std::uint32_t STATIC_DRAW = 0x88E4;
    static constexpr std::uint32_t STREAM_DRAW = 0x88E0;
    static constexpr std::uint32_t TEXTURE0 = 0x84C0;
    static constexpr std::uint32_t TEXTURE_2D = 0x0DE1;
    static constexpr std::uint32_t TEXTURE_COORD_ARRAY = 0x8078;
    static constexpr std::uint32_t TEXTURE_MAG_FILTER = 0x2800;
    static constexpr std::uint32_t TEXTURE_MIN_FILTER = 0x2801;
    static constexpr std::uint32_t TEXTURE_WRAP_S = 0x2802;
    static constexpr std::uint32_t TEXTURE_WRAP_T = 0x2803;
    static constexpr std::uint32_t TRIANGLES = 0x0004;
    static constexpr std::uint32_t TRIANGLE_STRIP = 0x0005;
    static constexpr std::uint32_t UNSIGNED_BYTE = 0x1401;
    static constexpr std::uint32_t UNSIGNED_INT = 0x1405;
    static constexpr std::uint32_t UNSIGNED_SHORT = 0x1403;
    static constexpr std::uint32_t UNSIGNED_SHORT_4_4_4_4 = 0x8033;
    static constexpr std::uint32_t UNSIGNED_SHORT_4_4_4_4_REV = 0x8365;
    static constexpr std::uint32_t VERTEX_ARRAY = 0x8074;
    static constexpr std::uint32_t VERTEX_SHADER = 0x8B31;

    // ---- Extension entry-point table -------------------------------------------
    // 36 public fields named after their OpenGL functions (GL::glUseProgram, ...),
    // null until GetProcAddress fills them; applications may call through them.
#define KIVO_DETAIL_FIELD(name, result, params, core, extensions)                                  \
    static inline proc::name name = nullptr;
    KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_FIELD)
#undef KIVO_DETAIL_FIELD

    // Looks up all 36 entry points for the context current on this thread, in list
    // order, storing null for each one that context does not offer (all null when
    // no context is current). 36 lookups; the first lookup for a newly current
    // context reads its version and extension list (allocating), later ones do not.
    static void GetProcAddress();

    // ---- Rendering context -----------------------------------------------------
    // Gives `window` a double-buffered RGBA format (8 bits a channel, 24 depth,
    // 1 stencil), creates a context, makes it current and fills the entry points.
    // Returns {device context now current (0 if making current failed), context}.
    static std::array<std::intptr_t, 2> Init(NativeWindow window);

    // Makes the context current through a new device context of `window`, which
    // replaces (and frees) the one held before. Returns it, or 0 on failure.
    static std::intptr_t MakeCurrent(NativeWindow window);

    // As above, through the device context of the window being painted.
    static std::intptr_t MakeCurrent(const PaintEventArgs& e);

    // Takes the context off this thread; true when the window system reports success.
    static bool MakeCurrent();

    // Presents the back buffer through the held device context; true on success.
    static bool SwapBuffers();

    // Sets the swap interval of the current display (looked up on every call);
    // does nothing when the window system offers no swap control.
    static void SwapIntervalEXT(std::int32_t interval);

private:
    // The library's own state: the device context in use and the one rendering context.
    static inline std::intptr_t sHDC = 0;
    static inline std::intptr_t sHGLRC = 0;
};

} // namespace kivo
