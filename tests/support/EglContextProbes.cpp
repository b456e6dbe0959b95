#include "support/EglContextProbes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kivo::testing {

EGLint CurrentConfigAttribute(EGLint name) {
    const EGLDisplay display = eglGetCurrentDisplay();
    EGLint id = 0;
    if (display == EGL_NO_DISPLAY ||
        eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &id) != EGL_TRUE) {
        return -1;
    }
    const EGLint wanted[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    EGLint value = -1;
    if (eglChooseConfig(display, wanted, &config, 1, &count) != EGL_TRUE || count != 1 ||
        eglGetConfigAttrib(display, config, name, &value) != EGL_TRUE) {
        return -1;
    }
    return value;
}

void ExpectRequestedConfigBits() {
    EXPECT_EQ(CurrentConfigAttribute(EGL_RED_SIZE), 8);
    EXPECT_EQ(CurrentConfigAttribute(EGL_GREEN_SIZE), 8);
    EXPECT_EQ(CurrentConfigAttribute(EGL_BLUE_SIZE), 8);
    EXPECT_GE(CurrentConfigAttribute(EGL_DEPTH_SIZE), 24);
    EXPECT_GE(CurrentConfigAttribute(EGL_STENCIL_SIZE), 1);
    EXPECT_EQ(CurrentConfigAttribute(EGL_SAMPLES), 0);
    EXPECT_EQ(CurrentConfigAttribute(EGL_SAMPLE_BUFFERS), 0);
}

std::size_t OpenFileDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

} // namespace kivo::testing
