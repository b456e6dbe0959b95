// A window system for tests that records every call and answers from a script,
// to check the call sequences that a real window system cannot show.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "context/WindowSystem.hpp"

namespace kivo::testing {

// While it exists, it is the window system in use (the EGL one before and after).
// Device contexts are 1, 2, 3, ... in the order of GetDC; contexts 101, 102, ...
class RecordingWindowSystem final : public detail::WindowSystem {
public:
    RecordingWindowSystem();
    ~RecordingWindowSystem() override;
    RecordingWindowSystem(const RecordingWindowSystem&) = delete;
    RecordingWindowSystem& operator=(const RecordingWindowSystem&) = delete;

    // The calls so far, one line each: "GetDC -> 1", "MakeCurrent(2, 101)", ...
    std::vector<std::string> calls;

    // Scripted answers.
    std::int32_t format = 7;         // what ChoosePixelFormat returns
    bool createContextFails = false; // CreateContext returns 0
    bool makeCurrentResult = true;
    bool failedMakeCurrentReleases = false; // a failed MakeCurrent leaves none current (WGL)
    bool swapBuffersResult = true;
    std::set<std::string> offered; // names GetProcAddress answers (all others: null)

    // The intervals passed to the "wglSwapIntervalEXT" that GetProcAddress answers.
    static std::vector<std::int32_t>& SwapIntervals();

    // The calls recorded from index `from` on, leaving out the lookups.
    std::vector<std::string> CallsWithoutLookups(std::size_t from = 0) const;
    // The names looked up from index `from` on, in order.
    std::vector<std::string> LookupsFrom(std::size_t from = 0) const;

    // The operations of WindowSystem (context/WindowSystem.hpp).
    KIVO_WINDOW_SYSTEM_OPERATIONS
    bool ResizeWindow(const NativeWindow& window, std::int32_t width, std::int32_t height) override;

    // The pfd passed to the last ChoosePixelFormat and SetPixelFormat.
    detail::PixelFormatDescriptor chosenWith{};
    detail::PixelFormatDescriptor setWith{};

    // What CurrentContext answers: the context of the latest MakeCurrent that
    // succeeded (0 after a release, or a failure with failedMakeCurrentReleases).
    std::intptr_t current = 0;

private:
    detail::WindowSystem* previous_;
    std::intptr_t nextDC_ = 1;
    std::intptr_t nextContext_ = 101;
};

} // namespace kivo::testing
