// Device contexts: small records that refer to a window's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo::detail {

struct EglWindowRecord;

// A table of live device contexts. A handle names a slot and the slot's
// generation, so a released handle stays invalid even after its slot is reused.
// A device context is freed with its last reference. Slots are reused: getting and releasing device
// contexts allocates only when more are live at once than ever before.
//
// A handle holds the slot's index plus one in its low bits and the generation
// above them: 32 + 32 bits in a 64-bit handle, 16 + 15 bits in a 32-bit one
// (positive, at most 65535 live at once; a slot's generation repeats after
// 32768 reuses).
class DeviceContexts {
public:
    // How many device contexts can be live at once.
    static constexpr std::size_t kMostLive =
        sizeof(std::intptr_t) >= sizeof(std::uint64_t) ? 0xFFFFFFFFu : 0xFFFFu;

    // A new device context of `window`; 0 when kMostLive are live already.
    std::intptr_t Acquire(EglWindowRecord* window);
    // Drops one reference to a live device context and frees it with the last one;
    // false for 0, an unknown or a released handle.
    bool Release(std::intptr_t hdc) noexcept;
    // One more reference to a live device context; false when it is not live.
    bool Retain(std::intptr_t hdc) noexcept;
    // The window of a live device context, or null.
    EglWindowRecord* Find(std::intptr_t hdc) const noexcept;
    // Frees every device context of `window` (the window is going away).
    void ForgetWindow(const EglWindowRecord* window) noexcept;
    // True when `window` has a live device context.
    bool Holds(const EglWindowRecord* window) const noexcept;
    // Frees every device context.
    void Clear() noexcept;
    std::size_t LiveCount() const noexcept { return slots_.size() - free_.size(); }

private:
    struct Slot {
        EglWindowRecord* window = nullptr;
        std::uint32_t generation = 0;
        std::uint32_t references = 0;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

} // namespace kivo::detail
