/*
 * Owns the record behind an offscreen window. Handles made from it point back to the record, so
 * they must not be used after the window is destroyed. A moved-from window holds null and answers
 * with an empty handle and zero sizes.
 */
#include <stdexcept>
#include <utility>

#include "context/ContextRecords.hpp"
#include "context/WindowRecord.hpp"
#include "context/WindowSystem.hpp"
#include "kivo/Window.hpp"

namespace kivo {

OffscreenWindow::OffscreenWindow(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("kivo::OffscreenWindow(): width and height must be positive");
    }
    record_ = detail::NewOffscreenRecord(width, height);
    // The handle stored in the record refers to the record itself, so copies from Handle() lead
    // the window system back to it.
    record_->window.offscreen_ = record_;
}

OffscreenWindow::~OffscreenWindow() {
    if (record_ != nullptr) {
        // Must precede the deletion, since it still uses the record's handle.
        detail::WindowGoing(record_->window);
        detail::DeleteOffscreenRecord(record_);
    }
}

OffscreenWindow::OffscreenWindow(OffscreenWindow&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)) {}

OffscreenWindow& OffscreenWindow::operator=(OffscreenWindow&& other) noexcept {
    // Without this check a self-assignment would move the record into the temporary and destroy
    // it.
    if (this != &other) {
        OffscreenWindow gone(std::move(*this));
        record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
}

NativeWindow OffscreenWindow::Handle() const noexcept {
    return record_ != nullptr ? record_->window : NativeWindow{};
}

void OffscreenWindow::Resize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument(
            "kivo::OffscreenWindow::Resize(): width and height must be positive");
    }
    if (record_ != nullptr) {
        detail::CurrentWindowSystem().ResizeWindow(record_->window, width, height);
    }
}

std::int32_t OffscreenWindow::Width() const noexcept {
    return record_ != nullptr ? record_->width : 0;
}

std::int32_t OffscreenWindow::Height() const noexcept {
    return record_ != nullptr ? record_->height : 0;
}

} // namespace kivo
