#include "support/RecordingWindowSystem.hpp"

#include "kivo/GLTypes.hpp"

namespace kivo::testing {

namespace {

constexpr std::string_view kLookup = "GetProcAddress(";

// Called as "wglSwapIntervalEXT" is: with the OpenGL calling convention.
std::int32_t KIVO_APIENTRY RecordSwapInterval(std::int32_t interval) {
    RecordingWindowSystem::SwapIntervals().push_back(interval);
    return 1;
}

void OfferedFunction() {}

std::string Text(std::intptr_t value) {
    return std::to_string(value);
}

} // namespace

RecordingWindowSystem::RecordingWindowSystem()
    : previous_(detail::InstallWindowSystemForTesting(this)) {}

RecordingWindowSystem::~RecordingWindowSystem() {
    detail::InstallWindowSystemForTesting(previous_);
}

std::vector<std::int32_t>& RecordingWindowSystem::SwapIntervals() {
    static std::vector<std::int32_t> intervals;
    return intervals;
}

std::vector<std::string> RecordingWindowSystem::CallsWithoutLookups(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (!calls[i].starts_with(kLookup)) {
            out.push_back(calls[i]);
        }
    }
    return out;
}

std::vector<std::string> RecordingWindowSystem::LookupsFrom(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].starts_with(kLookup)) {
            out.push_back(calls[i].substr(kLookup.size(), calls[i].size() - kLookup.size() - 1));
        }
    }
    return out;
}

std::intptr_t RecordingWindowSystem::GetDC(const NativeWindow&) {
    const std::intptr_t hdc = nextDC_++;
    calls.push_back("GetDC -> " + Text(hdc));
    return hdc;
}

bool RecordingWindowSystem::ReleaseDC(std::intptr_t hdc) {
    calls.push_back("ReleaseDC(" + Text(hdc) + ")");
    return true;
}

bool RecordingWindowSystem::RetainDC(std::intptr_t hdc) {
    calls.push_back("RetainDC(" + Text(hdc) + ")");
    return true;
}

std::int32_t RecordingWindowSystem::ChoosePixelFormat(std::intptr_t hdc,
                                                      const detail::PixelFormatDescriptor& request,
                                                      const ContextOptions&) {
    chosenWith = request;
    calls.push_back("ChoosePixelFormat(" + Text(hdc) + ") -> " + Text(format));
    return format;
}

bool RecordingWindowSystem::SetPixelFormat(std::intptr_t hdc, std::int32_t chosen,
                                           const detail::PixelFormatDescriptor& request,
                                           const ContextOptions&) {
    setWith = request;
    calls.push_back("SetPixelFormat(" + Text(hdc) + ", " + Text(chosen) + ")");
    return true;
}

std::intptr_t RecordingWindowSystem::CreateContext(std::intptr_t hdc,
                                                   const ContextOptions& options) {
    const std::intptr_t context = createContextFails ? 0 : nextContext_++;
    calls.push_back("CreateContext(" + Text(hdc) +
                    (options.shareWith != 0 ? ", share " + Text(options.shareWith) : "") + ") -> " +
                    Text(context));
    return context;
}

bool RecordingWindowSystem::MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) {
    calls.push_back("MakeCurrent(" + Text(hdc) + ", " + Text(hglrc) + ")");
    if (makeCurrentResult || failedMakeCurrentReleases) {
        current = makeCurrentResult ? hglrc : 0;
    }
    return makeCurrentResult;
}

std::intptr_t RecordingWindowSystem::CurrentContext() {
    return current; // a query: not recorded
}

bool RecordingWindowSystem::SwapBuffers(std::intptr_t hdc) {
    calls.push_back("SwapBuffers(" + Text(hdc) + ")");
    return swapBuffersResult;
}

detail::ProcAddress RecordingWindowSystem::GetProcAddress(const char* name) {
    const std::string wanted(name);
    calls.push_back(std::string(kLookup) + wanted + ")");
    if (!offered.contains(wanted)) {
        return nullptr;
    }
    if (wanted == "wglSwapIntervalEXT") {
        return reinterpret_cast<detail::ProcAddress>(&RecordSwapInterval);
    }
    return &OfferedFunction;
}

bool RecordingWindowSystem::DeleteContext(std::intptr_t hglrc) {
    calls.push_back("DeleteContext(" + Text(hglrc) + ")");
    return true;
}

bool RecordingWindowSystem::SurfaceSize(std::intptr_t, std::int32_t&, std::int32_t&) {
    return false; // no size to check
}

bool RecordingWindowSystem::ResizeWindow(const NativeWindow&, std::int32_t width,
                                         std::int32_t height) {
    calls.push_back("ResizeWindow(" + Text(width) + ", " + Text(height) + ")");
    return true;
}

bool RecordingWindowSystem::ForgetWindow(const NativeWindow&, bool releaseContext) {
    calls.push_back(releaseContext ? "ForgetWindow(release)" : "ForgetWindow(keep)");
    return true;
}

void RecordingWindowSystem::Shutdown() {
    calls.push_back("Shutdown");
}

} // namespace kivo::testing
