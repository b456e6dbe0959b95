/*
 * Turns EGL error codes into names and puts them into the failure report of the running operation.
 */
#include "context/EglErrors.hpp"

#include <array>
#include <string>

#include "context/LastError.hpp"

namespace kivo::detail {

const char* EglErrorName(EGLint code) noexcept {
    // The EGL error codes are consecutive from EGL_SUCCESS (0x3000).
    static constexpr std::array<const char*, 15> kNames = {
        "EGL_SUCCESS",       "EGL_NOT_INITIALIZED",     "EGL_BAD_ACCESS",
        "EGL_BAD_ALLOC",     "EGL_BAD_ATTRIBUTE",       "EGL_BAD_CONFIG",
        "EGL_BAD_CONTEXT",   "EGL_BAD_CURRENT_SURFACE", "EGL_BAD_DISPLAY",
        "EGL_BAD_MATCH",     "EGL_BAD_NATIVE_PIXMAP",   "EGL_BAD_NATIVE_WINDOW",
        "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",         "EGL_CONTEXT_LOST",
    };
    // 0x300E - 0x3000 is 14, the last index of 15 names, so a missing or extra name stops the
    // build.
    static_assert(EGL_CONTEXT_LOST - EGL_SUCCESS == kNames.size() - 1);
    if (code >= EGL_SUCCESS && code <= EGL_CONTEXT_LOST) {
        return kNames[static_cast<std::size_t>(code - EGL_SUCCESS)];
    }
    return "an unknown EGL error";
}

bool ReportEglFailure(const char* call) {
    // eglGetError also resets the error, so it is read once, before other EGL calls can replace
    // it. The constant false lets a caller return this call directly.
    const EGLint code = eglGetError();
    ReportFailure(std::string(call) + " failed with " + EglErrorName(code));
    return false;
}

} // namespace kivo::detail
