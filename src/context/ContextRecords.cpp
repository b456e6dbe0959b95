#include "context/ContextRecords.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "context/WindowSystem.hpp"

namespace kivo::detail {

namespace {

struct Records {
    std::mutex mutex;
    std::vector<ContextPointer> contexts;
};

Records& All() {
    // Never destroyed: threads may still let their contexts go while static
    // objects are destroyed.
    static Records* const records = new Records();
    return *records;
}

// What the binding keeps for this thread. A thread that ends with its context
// current lets it go, so another thread can make it current.
struct ThreadState {
    ThreadContext context;
    std::unique_ptr<CommandTable> own; // for a context the program made current itself

    ThreadState() = default;
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
    ~ThreadState() {
        if (context.current && context.context != nullptr) {
            CurrentWindowSystem().MakeCurrent(0, 0);
            Unclaim(*context.context);
        }
        UseCommandTable(nullptr);
    }
};

thread_local ThreadState state;

template <class Match>
ContextPointer Take(Match match) {
    Records& records = All();
    const std::lock_guard lock(records.mutex);
    const auto at = std::find_if(records.contexts.begin(), records.contexts.end(), match);
    if (at == records.contexts.end()) {
        return nullptr;
    }
    ContextPointer taken = std::move(*at);
    records.contexts.erase(at);
    return taken;
}

template <class Match>
ContextPointer Find(Match match) {
    Records& records = All();
    const std::lock_guard lock(records.mutex);
    const auto at = std::find_if(records.contexts.begin(), records.contexts.end(), match);
    return at != records.contexts.end() ? *at : nullptr;
}

} // namespace

ContextPointer AddContext(std::intptr_t handle, const NativeWindow& owner, std::int32_t format) {
    auto record = std::make_shared<ContextRecord>();
    record->handle = handle;
    record->owner = owner;
    record->format = format;
    ContextPointer replaced = RemoveContextOf(owner);
    Records& records = All();
    const std::lock_guard lock(records.mutex);
    records.contexts.push_back(std::move(record));
    return replaced;
}

ContextPointer ContextOf(const NativeWindow& window) {
    if (window.isNone()) {
        return nullptr;
    }
    return Find([&](const ContextPointer& c) { return c->owner == window; });
}

ContextPointer FindContext(std::intptr_t handle) {
    if (handle == 0) {
        return nullptr;
    }
    return Find([&](const ContextPointer& c) { return c->handle == handle; });
}

ContextPointer RemoveContextOf(const NativeWindow& window) {
    if (window.isNone()) {
        return nullptr;
    }
    return Take([&](const ContextPointer& c) { return c->owner == window; });
}

ContextPointer RemoveContext(std::intptr_t handle) {
    if (handle == 0) {
        return nullptr;
    }
    return Take([&](const ContextPointer& c) { return c->handle == handle; });
}

std::vector<ContextPointer> RemoveAllContexts() {
    Records& records = All();
    const std::lock_guard lock(records.mutex);
    return std::exchange(records.contexts, {});
}

void DisownWindow(const NativeWindow& window) {
    if (window.isNone()) {
        return;
    }
    Records& records = All();
    const std::lock_guard lock(records.mutex);
    for (const ContextPointer& c : records.contexts) {
        if (c->owner == window) {
            c->owner = NativeWindow{};
            c->orphan = true;
        }
    }
}

void ContextDeleted(std::intptr_t handle) {
    if (const ContextPointer gone = RemoveContext(handle); gone != nullptr) {
        Retire(*gone);
    }
}

std::vector<ContextPointer> CollectOrphans() {
    std::vector<ContextPointer> orphans;
    Records& records = All();
    const std::lock_guard lock(records.mutex);
    std::erase_if(records.contexts, [&](const ContextPointer& c) {
        if (!c->orphan || c->thread.load() != std::thread::id{}) {
            return false;
        }
        orphans.push_back(c);
        return true;
    });
    return orphans;
}

void Retire(ContextRecord& record) noexcept {
    record.commands.Clear(true);
}

bool Claim(ContextRecord& record) noexcept {
    std::thread::id expected{};
    const std::thread::id me = std::this_thread::get_id();
    return record.thread.compare_exchange_strong(expected, me) || expected == me;
}

void Unclaim(ContextRecord& record) noexcept {
    std::thread::id expected = std::this_thread::get_id();
    record.thread.compare_exchange_strong(expected, std::thread::id{});
}

const ThreadContext& ThisThread() noexcept {
    return state.context;
}

void BecomeCurrent(ContextPointer context) {
    if (state.context.context != nullptr && state.context.context != context) {
        Unclaim(*state.context.context);
    }
    state.context.current = context != nullptr;
    state.context.context = std::move(context);
    UseCommandTable(state.context.context != nullptr ? &state.context.context->commands : nullptr);
}

void NoLongerCurrent() noexcept {
    if (state.context.context != nullptr) {
        Unclaim(*state.context.context);
    }
    state.context.current = false;
}

void ForgetThreadContext() noexcept {
    NoLongerCurrent();
    state.context.context = nullptr;
    state.own = nullptr;
    UseCommandTable(nullptr);
}

CommandTable& TableToFill() {
    if (state.context.current && state.context.context != nullptr) {
        return state.context.context->commands;
    }
    if (state.own == nullptr) {
        state.own = std::make_unique<CommandTable>();
    }
    UseCommandTable(state.own.get());
    return *state.own;
}

} // namespace kivo::detail
