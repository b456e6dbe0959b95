// kivo::GLString: a string that OpenGL owns (glGetString, glGetStringi), as
// GL::GetString and GL::GetStringi return it.
#pragma once

#include "kivo/detail/Standard.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// The zero-terminated text of the current context (VENDOR, VERSION, one
// extension name ...), unchanged: OpenGL keeps it, valid while the context
// lives. A copy is one pointer; nothing is allocated. When OpenGL gives
// nothing (no context current, an unknown name) it is the empty string, never
// a null pointer, so each way of printing it shows the text or nothing:
// `std::cout << s`, `std::printf("%s", s.c_str())`, and `std::printf("%s", s)`
// too, which the compiler flags under -Wformat (the one pointer is passed).
// Compared by content: `GL::GetString(GL::VENDOR) == "Mesa"`.
class GLString {
public:
    constexpr GLString() noexcept = default;
    // `text` as OpenGL returned it (null: the empty string).
    constexpr explicit GLString(const char* text) noexcept : text_(text != nullptr ? text : "") {}
    explicit GLString(const std::uint8_t* text) noexcept
        : GLString(reinterpret_cast<const char*>(text)) {}

    // The text, zero-terminated; never null.
    constexpr const char* c_str() const noexcept { return text_; }
    constexpr const char* data() const noexcept { return text_; }
    // The text as the bytes glGetString's C type (const GLubyte*) names them.
    const std::uint8_t* bytes() const noexcept {
        return reinterpret_cast<const std::uint8_t*>(text_);
    }
    constexpr std::string_view view() const noexcept { return text_; }
    constexpr std::size_t size() const noexcept { return view().size(); }
    constexpr bool empty() const noexcept { return text_[0] == '\0'; }
    // True when OpenGL gave a (non-empty) string.
    constexpr explicit operator bool() const noexcept { return !empty(); }

    constexpr operator std::string_view() const noexcept { return view(); }
    // As glGetString's result, so `const GLubyte* r = GL::GetString(GL::RENDERER);` holds.
    operator const std::uint8_t*() const noexcept { return bytes(); }
    // A copy of the text (allocates).
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }

    friend constexpr bool operator==(GLString a, GLString b) noexcept {
        return a.view() == b.view();
    }
    friend constexpr bool operator==(GLString a, std::string_view b) noexcept {
        return a.view() == b;
    }
    friend constexpr bool operator==(GLString a, const char* b) noexcept {
        return a.view() == std::string_view(b != nullptr ? b : "");
    }

private:
    const char* text_ = "";
};

// Writes the text (nothing when empty).
std::ostream& operator<<(std::ostream& out, GLString text);

} // namespace kivo

KIVO_DETAIL_EXPORT_END
