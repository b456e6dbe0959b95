// EGL failures in words, for the thread's failure report.
#pragma once

#include <EGL/egl.h>

namespace kivo::detail {

// The name of an EGL error code ("EGL_BAD_NATIVE_WINDOW"), or "an unknown EGL error".
const char* EglErrorName(EGLint code) noexcept;

// Reports that the EGL call `call` failed, with the error EGL gives for it
// (eglGetError, which also clears it). Returns false, for `return ReportEglFailure(...)`.
bool ReportEglFailure(const char* call);

} // namespace kivo::detail
