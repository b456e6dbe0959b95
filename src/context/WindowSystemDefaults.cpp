// What a window system does unless it does better: the context options of one
// that has none (only the defaults, as the plain operations), no resizing (it
// knows its windows' sizes) and lookups one by one.
#include "context/LastError.hpp"
#include "context/WindowSystem.hpp"

namespace kivo::detail {

namespace {

bool Plain(const ContextOptions& options) {
    if (options == ContextOptions{}) {
        return true;
    }
    ReportFailure("this window system takes no context options");
    return false;
}

} // namespace

std::int32_t WindowSystem::ChoosePixelFormatWith(std::intptr_t hdc,
                                                 const PixelFormatDescriptor& request,
                                                 const ContextOptions& options) {
    return Plain(options) ? ChoosePixelFormat(hdc, request) : 0;
}

bool WindowSystem::SetPixelFormatWith(std::intptr_t hdc, std::int32_t format,
                                      const PixelFormatDescriptor& request,
                                      const ContextOptions& options) {
    return Plain(options) && SetPixelFormat(hdc, format, request);
}

std::intptr_t WindowSystem::CreateContextWith(std::intptr_t hdc, const ContextOptions& options) {
    return Plain(options) ? CreateContext(hdc) : 0;
}

bool WindowSystem::ResizeWindow(const NativeWindow&, std::int32_t, std::int32_t) {
    return true;
}

void WindowSystem::GetProcAddresses(const char* const* names, std::size_t count, ProcAddress* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = GetProcAddress(names[i]);
    }
}

} // namespace kivo::detail
