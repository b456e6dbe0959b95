/*
 * Hands out counted handles for window records from a table of slots. A handle packs a slot's
 * index with its generation, and freeing the slot raises the generation, so old handles stop
 * matching when the slot is used again. Every operation on a handle goes through Find first, and a
 * null window marks a free slot. The class takes no lock itself.
 */
#include "context/egl/EglDeviceContexts.hpp"

#include <algorithm>

namespace kivo::detail {

namespace {

// The handle layout of the header, split by the width of a handle.
constexpr bool kWideHandles = sizeof(std::intptr_t) >= sizeof(std::uint64_t);
constexpr int kIndexBits = kWideHandles ? 32 : 16;
// With narrow handles 16 + 15 = 31 bits are used, which leaves the sign bit clear.
constexpr int kGenerationBits = kWideHandles ? 32 : 15;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
constexpr std::uint64_t kGenerationMask = (std::uint64_t{1} << kGenerationBits) - 1;
static_assert(kIndexBits + kGenerationBits <= 8 * static_cast<int>(sizeof(std::intptr_t)));
// The highest index is kMostLive - 1, so index + 1 still fits the index bits and never spills into
// the generation.
static_assert(DeviceContexts::kMostLive == kIndexMask);

constexpr std::uint64_t Bits(std::intptr_t hdc) {
    return static_cast<std::uint64_t>(static_cast<std::uintptr_t>(hdc));
}
// Storing index + 1 keeps every handle nonzero: slot 0 at generation 0 gives 1. With wide handles,
// slot 2 at generation 5 gives 0x500000003.
constexpr std::intptr_t MakeHandle(std::uint32_t index, std::uint32_t generation) {
    const std::uint64_t bits =
        (std::uint64_t{generation} << kIndexBits) | (std::uint64_t{index} + 1);
    return static_cast<std::intptr_t>(static_cast<std::uintptr_t>(bits));
}
// 0 (no handle) gives an index past every slot.
constexpr std::uint64_t IndexOf(std::intptr_t hdc) {
    return (Bits(hdc) & kIndexMask) - 1;
}
constexpr std::uint32_t GenerationOf(std::intptr_t hdc) {
    return static_cast<std::uint32_t>((Bits(hdc) >> kIndexBits) & kGenerationMask);
}

} // namespace

// `window` must not be null, or Find would take the new handle for a dead one. Freed slots are
// reused before the table grows; 0 means that the table is full.
std::intptr_t DeviceContexts::Acquire(EglWindowRecord* window) {
    std::uint32_t index;
    if (free_.empty()) {
        if (slots_.size() >= kMostLive) {
            return 0;
        }
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
        // Each slot is in the free list at most once, so room for as many entries as slots_ can
        // hold lets Release push without allocating.
        free_.reserve(slots_.capacity());
    } else {
        index = free_.back();
        free_.pop_back();
    }
    slots_[index].window = window;
    slots_[index].references = 1;
    return MakeHandle(index, slots_[index].generation);
}

bool DeviceContexts::Release(std::intptr_t hdc) noexcept {
    if (Find(hdc) == nullptr) {
        return false;
    }
    const auto index = static_cast<std::uint32_t>(IndexOf(hdc));
    Slot& slot = slots_[index];
    if (--slot.references != 0) {
        return true;
    }
    slot.window = nullptr;
    // From here on, Find rejects every handle made for the slot's previous use. The mask keeps the
    // number within the bits that a handle can carry.
    slot.generation = static_cast<std::uint32_t>((slot.generation + 1) & kGenerationMask);
    free_.push_back(index); // capacity reserved in Acquire: never throws
    return true;
}

bool DeviceContexts::Retain(std::intptr_t hdc) noexcept {
    if (Find(hdc) == nullptr) {
        return false;
    }
    ++slots_[IndexOf(hdc)].references;
    return true;
}

EglWindowRecord* DeviceContexts::Find(std::intptr_t hdc) const noexcept {
    if (hdc == 0) {
        return nullptr;
    }
    const std::uint64_t index = IndexOf(hdc);
    if (index >= slots_.size()) {
        return nullptr;
    }
    const Slot& slot = slots_[index];
    // For a freed slot this gives null even if the generation matches, since its window is null.
    return slot.generation == GenerationOf(hdc) ? slot.window : nullptr;
}

void DeviceContexts::ForgetWindow(const EglWindowRecord* window) noexcept {
    for (std::uint32_t index = 0; index < slots_.size(); ++index) {
        if (slots_[index].window == window && window != nullptr) {
            // Dropping the count to 1 makes the single Release below free the slot, however many
            // references were left.
            slots_[index].references = 1;
            Release(MakeHandle(index, slots_[index].generation));
        }
    }
}

// Free slots hold a null window, so without the null check a null argument would match them.
bool DeviceContexts::Holds(const EglWindowRecord* window) const noexcept {
    return window != nullptr && std::any_of(slots_.begin(), slots_.end(),
                                            [window](const Slot& s) { return s.window == window; });
}

// The slots themselves stay in the table: erasing them would restart their generations, and
// handles from before could match again.
void DeviceContexts::Clear() noexcept {
    for (std::uint32_t index = 0; index < slots_.size(); ++index) {
        if (slots_[index].window != nullptr) {
            slots_[index].references = 1;
            Release(MakeHandle(index, slots_[index].generation));
        }
    }
}

} // namespace kivo::detail
