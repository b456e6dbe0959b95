/*
 * Holds a device context for as long as the Graphics object lives. A handle of 0 means none was
 * obtained or it was moved away, and nothing is released then.
 */
#include <utility>

#include "context/WindowSystem.hpp"
#include "kivo/Window.hpp"

namespace kivo {

Graphics::Graphics(const NativeWindow& window)
    : window_(window), hdc_(detail::CurrentWindowSystem().GetDC(window)) {}

Graphics::~Graphics() {
    if (hdc_ != 0) {
        detail::CurrentWindowSystem().ReleaseDC(hdc_);
    }
}

Graphics::Graphics(Graphics&& other) noexcept
    : window_(other.window_), hdc_(std::exchange(other.hdc_, 0)) {}

Graphics& Graphics::operator=(Graphics&& other) noexcept {
    if (this != &other) {
        // Takes the old device context and releases it at the end of this block.
        Graphics gone(std::move(*this));
        window_ = other.window_;
        hdc_ = std::exchange(other.hdc_, 0);
    }
    return *this;
}
} // namespace kivo
