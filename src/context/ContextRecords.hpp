// The binding's records of the contexts it made, the same for every window
// system: which window each belongs to, which thread it is current on, and
// what it offers (its own command table).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "gl/CommandTable.hpp"
#include "kivo/Window.hpp"

namespace kivo::detail {

// One context that GL::Init made.
struct ContextRecord {
    std::intptr_t handle = 0;                 // the window system's context (GL::Init's element 1)
    NativeWindow owner;                       // the window it belongs to
    std::int32_t format = 0;                  // the pixel format it was made for
    std::atomic<std::thread::id> thread{};    // where the binding made it current; none: id{}
    std::atomic<std::int32_t> largestSide{0}; // the driver's largest surface side; 0: unread
    bool orphan = false;                      // its window is gone (guarded by the records' lock)
    CommandTable commands;                    // what it offers
};

using ContextPointer = std::shared_ptr<ContextRecord>;

// ---- The contexts of the process (one lock, never held across a window-system call) ----

// Records `handle`, made for `owner` with `format`, as the context of `owner`.
// Returns the record of the context the window had before (no longer
// recorded; the caller deletes it), or null. Allocates the record.
ContextPointer AddContext(std::intptr_t handle, const NativeWindow& owner, std::int32_t format);
// The record of the context of `window`, or null.
ContextPointer ContextOf(const NativeWindow& window);
// The record of the live context `handle`, or null.
ContextPointer FindContext(std::intptr_t handle);
// Takes the context of `window` out of the records (null when it has none).
ContextPointer RemoveContextOf(const NativeWindow& window);
// Takes `handle` out of the records (null when it is not recorded).
ContextPointer RemoveContext(std::intptr_t handle);
// Takes every context out of the records.
std::vector<ContextPointer> RemoveAllContexts();

// The window `window` is gone (an offscreen window destroyed, an X11 window
// found destroyed): its context belongs to no window from now on, and is
// deleted once no thread has it current (CollectOrphans). Takes only the
// records' lock: a window system may call it while it holds its own.
void DisownWindow(const NativeWindow& window);
// The window system deleted `handle` itself (its display closed): the record
// goes and its table is nulled. Takes only the records' lock.
void ContextDeleted(std::intptr_t handle);
// Takes out of the records the contexts without a window that no thread has
// current, for the caller to delete.
std::vector<ContextPointer> CollectOrphans();

// A context that is gone: its table is nulled, so no thread's calls reach it.
void Retire(ContextRecord& record) noexcept;

// Marks `record` current on this thread: false when it is current on another.
bool Claim(ContextRecord& record) noexcept;
// Marks `record` current on no thread, when it is marked current on this one.
void Unclaim(ContextRecord& record) noexcept;

// `window` goes (an OffscreenWindow's destructor): the window system forgets
// it, and its context is deleted once no thread has it current.
void WindowGoing(const NativeWindow& window);

// ---- This thread ----

// The context of this thread: the last one the binding made current here
// (what sHGLRC names), and whether it still is current here.
struct ThreadContext {
    ContextPointer context;
    bool current = false;
};
const ThreadContext& ThisThread() noexcept;

// `context` is now current on this thread (null: none is), and this thread's
// calls go through its table. The one current before is unclaimed.
void BecomeCurrent(ContextPointer context);
// This thread's context is no longer current here (it stays the thread's
// context, and its table stays in use).
void NoLongerCurrent() noexcept;
// Forgets this thread's context (GL::Shutdown).
void ForgetThreadContext() noexcept;

// The table GL::GetProcAddress fills on this thread: the current context's,
// or this thread's own one when the binding has made none current here (a
// context the program made current itself). Its calls go through it from now on.
CommandTable& TableToFill();

} // namespace kivo::detail
