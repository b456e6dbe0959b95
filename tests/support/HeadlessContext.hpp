// A GoogleTest fixture with a real OpenGL context on a headless offscreen window.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

namespace kivo::testing {

// Makes an offscreen window (64 x 64 unless a derived fixture passes a size)
// and calls GL::Init on it before each test; a test whose Init fails stops there.
// Each test runs in its own process, so every test gets a fresh context.
class HeadlessTest : public ::testing::Test {
protected:
    explicit HeadlessTest(std::int32_t width = 64, std::int32_t height = 64);

    void SetUp() override;

    OffscreenWindow& Window() noexcept { return window_; }
    // What GL::Init returned: {device context, rendering context}.
    const std::array<std::intptr_t, 2>& InitResult() const noexcept { return init_; }

private:
    OffscreenWindow window_;
    std::array<std::intptr_t, 2> init_{0, 0};
};

} // namespace kivo::testing
