// Small probes of the real window system for the context tests.
#pragma once

#include <EGL/egl.h>

#include <cstddef>

namespace kivo::testing {

// Attribute `name` of the config of the context current on this thread; -1
// when no context is current or the attribute cannot be read.
EGLint CurrentConfigAttribute(EGLint name);

// Expects the current context's config to have the bits GL::Init asks for:
// 8 per colour channel, at least 24 depth and 1 stencil, no multisampling.
void ExpectRequestedConfigBits();

// The number of file descriptors this process has open.
std::size_t OpenFileDescriptors();

// How far the heap may move over a loop of 100,000 calls that keep nothing:
// the driver's own threads allocate beside the loop, while anything kept per
// call (a record is at least 16 bytes) grows it by more than 1.5 MB.
inline constexpr std::size_t kHeapSlackOver100kCalls = 256 * 1024;

} // namespace kivo::testing
