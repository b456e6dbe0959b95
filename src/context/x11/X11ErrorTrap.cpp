#include "context/x11/X11ErrorTrap.hpp"

#include "context/x11/X11Window.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace kivo::detail {

namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// The open trap. Only its owner thread writes `caught`; the handler may run on
// any thread, so what it reads to tell whether an error is the trap's is atomic.
struct OpenTrap {
    std::mutex oneAtATime;
    std::atomic<Display*> display{nullptr};
    std::atomic<std::thread::id> owner{};
    std::atomic<unsigned long> firstSerial{0};
    // The handler the trap replaced. Errors of other threads may reach Catch
    // between installing it and storing what it replaced: they wait for it.
    std::atomic<Handler> application{nullptr};
    std::atomic<bool> applicationKnown{false};
    XErrorEvent caught{};
    bool hasError = false;
    // Catch stayed installed when the last trap closed (requests were watched).
    std::atomic<bool> lingering{false};
};

// Requests of closed traps the X server may not have answered yet: [first, end)
// on `display`, sent for `window`.
struct Watch {
    Display* display = nullptr;
    unsigned long first = 0;
    unsigned long end = 0;
    unsigned long window = 0;
};

// An error of watched requests, kept until asked for.
struct LateRecord {
    Display* display = nullptr;
    unsigned long window = 0;
    XErrorEvent error{};
};

// What is watched and kept, in fixed arrays (no allocation per call). Catch may
// run on any thread: every access holds `lock`, which is never held over an
// Xlib call.
// When every slot holds unanswered requests, a trap closes with one XSync
// (answering them all): one round trip per kWatches calls of a program that
// reads no events (events tell Xlib what the server has handled).
struct Watched {
    static constexpr std::size_t kWatches = 256;
    static constexpr std::size_t kLate = 8;
    std::mutex lock;
    Watch watches[kWatches];
    std::size_t watchCount = 0;
    LateRecord late[kLate];
    std::size_t lateCount = 0;
    std::atomic<std::size_t> anyWatch{0}; // watchCount, read without the lock
    // The display and answered serial of the latest DropAnswered: until the X
    // server has answered more, it has nothing more to drop (a watch is added
    // only for requests not answered yet).
    Display* scannedDisplay = nullptr;
    unsigned long scannedAnswered = 0;
};

// How many traps this thread has open (the outermost one is installed).
thread_local int openOnThisThread = 0;

OpenTrap& Trap() {
    // Never destroyed: a trap may be opened while static objects are destroyed.
    static OpenTrap* const trap = new OpenTrap();
    return *trap;
}

Watched& Watches() {
    static Watched* const watched = new Watched();
    return *watched;
}

// Drops the watches of `display` that the X server has answered: every error of
// theirs has been read (errors come in the order of the requests).
void DropAnswered(Watched& w, Display* display, unsigned long lastAnswered) {
    if (display == w.scannedDisplay && lastAnswered == w.scannedAnswered) {
        return;
    }
    w.scannedDisplay = display;
    w.scannedAnswered = lastAnswered;
    const auto answered = [&](const Watch& watch) {
        return watch.display == display && watch.end - 1 <= lastAnswered;
    };
    Watch* const end = std::remove_if(w.watches, w.watches + w.watchCount, answered);
    w.watchCount = static_cast<std::size_t>(end - w.watches);
    w.anyWatch.store(w.watchCount);
}

// Keeps `error` when it is one of a watched request's; false when it is not.
bool KeepIfWatched(Display* display, const XErrorEvent& error) {
    Watched& w = Watches();
    const std::lock_guard lock(w.lock);
    for (std::size_t i = 0; i < w.watchCount; ++i) {
        const Watch& watch = w.watches[i];
        if (watch.display != display || error.serial < watch.first || error.serial >= watch.end) {
            continue;
        }
        const LateRecord* kept =
            std::find_if(w.late, w.late + w.lateCount, [&](const LateRecord& r) {
                return r.display == display && r.window == watch.window;
            });
        if (kept == w.late + w.lateCount) {
            // Full: the oldest goes (its window has long been reported or forgotten).
            if (w.lateCount == Watched::kLate) {
                std::move(w.late + 1, w.late + w.lateCount, w.late);
                --w.lateCount;
            }
            w.late[w.lateCount++] = LateRecord{display, watch.window, error};
        }
        return true;
    }
    return false;
}

int Catch(Display* display, XErrorEvent* error) {
    OpenTrap& trap = Trap();
    if (display == trap.display.load() && std::this_thread::get_id() == trap.owner.load() &&
        error->serial >= trap.firstSerial.load()) {
        if (!trap.hasError) {
            trap.caught = *error;
            trap.hasError = true;
        }
        return 0;
    }
    if (Watches().anyWatch.load() != 0 && KeepIfWatched(display, *error)) {
        return 0;
    }
    while (!trap.applicationKnown.load()) {
        std::this_thread::yield();
    }
    const Handler application = trap.application.load();
    return application != nullptr ? application(display, error) : 0;
}

// XSync, unless the X server has already answered the latest request (a reply
// read, say): then every error of the requests before it has come in already.
void SyncIfPending(Display* display) {
    if (XLastKnownRequestProcessed(display) + 1 != XNextRequest(display)) {
        XSync(display, False);
    }
}

// Puts the application's handler back once Catch lingers with nothing left to
// watch; keeps a handler the application installed meanwhile. Not while this
// thread has a trap open (that trap's close does it).
void StopLingering() {
    OpenTrap& trap = Trap();
    if (openOnThisThread != 0 || !trap.lingering.load() || Watches().anyWatch.load() != 0) {
        return;
    }
    const std::lock_guard lock(trap.oneAtATime);
    if (!trap.lingering.load() || Watches().anyWatch.load() != 0) {
        return;
    }
    if (const Handler current = XSetErrorHandler(trap.application.load()); current != &Catch) {
        XSetErrorHandler(current);
    }
    trap.lingering.store(false);
}

std::string DescribeError(Display* display, const XErrorEvent& error) {
    return DescribeX11Error(display, error.error_code, error.request_code, error.minor_code);
}

} // namespace

std::string DescribeX11Error(_XDisplay* display, int code, int major, int minor) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    // Core requests have names in Xlib's error database; extension requests do not.
    const std::string request = std::to_string(major);
    char name[128] = {};
    XGetErrorDatabaseText(display, "XRequest", request.c_str(), "", name, sizeof name);
    std::string out(text);
    out.append(" on ");
    if (name[0] != '\0') {
        out.append(name);
    } else {
        out.append("request ").append(request).append(".").append(std::to_string(minor));
    }
    return out;
}

X11ErrorTrap::X11ErrorTrap(_XDisplay* display)
    : display_(display), outermost_(openOnThisThread++ == 0) {
    if (!outermost_) {
        return;
    }
    OpenTrap& trap = Trap();
    trap.oneAtATime.lock();
    trap.hasError = false;
    trap.caught = XErrorEvent{};
    trap.firstSerial.store(XNextRequest(display));
    trap.owner.store(std::this_thread::get_id());
    trap.display.store(display);
    trap.applicationKnown.store(false);
    // While Catch lingers, what it replaced stays the application's handler,
    // unless the application has installed another one since.
    if (const Handler replaced = XSetErrorHandler(&Catch); replaced != &Catch) {
        trap.application.store(replaced);
    }
    trap.applicationKnown.store(true);
}

X11ErrorTrap::~X11ErrorTrap() {
    --openOnThisThread;
    if (!outermost_) {
        return;
    }
    OpenTrap& trap = Trap();
    Watched& w = Watches();
    bool synced = true;
    // Nothing more is asked of a broken connection; and when no request was
    // sent under the trap, there is nothing to watch or wait for.
    if (watchedWindow_ != 0 &&
        (X11ConnectionLost(display_) || watchedEnd_ == trap.firstSerial.load())) {
        synced = false;
    } else if (watchedWindow_ != 0 && XLastKnownRequestProcessed(display_) + 1 != watchedEnd_) {
        const std::lock_guard lock(w.lock);
        DropAnswered(w, display_, XLastKnownRequestProcessed(display_));
        if (w.watchCount < Watched::kWatches) {
            w.watches[w.watchCount++] =
                Watch{display_, trap.firstSerial.load(), watchedEnd_, watchedWindow_};
            w.anyWatch.store(w.watchCount);
            synced = false;
        }
    }
    if (synced) {
        SyncIfPending(display_);
        const std::lock_guard lock(w.lock);
        DropAnswered(w, display_, XLastKnownRequestProcessed(display_));
    }
    // Catch lingers while requests are watched.
    trap.lingering.store(w.anyWatch.load() != 0);
    if (!trap.lingering.load()) {
        // A Catch still running on another thread may read `application`: it stays.
        XSetErrorHandler(trap.application.load());
    }
    trap.display.store(nullptr);
    trap.owner.store(std::thread::id{});
    trap.oneAtATime.unlock();
}

bool X11ErrorTrap::Sync() {
    SyncIfPending(display_);
    return Trap().hasError;
}

bool X11ErrorTrap::Caught() const noexcept {
    return Trap().hasError;
}

void X11ErrorTrap::CloseWithoutWaiting(unsigned long window) noexcept {
    watchedWindow_ = window;
    // Xlib may meet a broken connection here (it catches up with requests sent
    // through XCB): the caller looks at the connection after this call.
    watchedEnd_ = XNextRequest(display_);
}

int X11ErrorTrap::TakeLateError(_XDisplay* display, unsigned long window, std::string& problem) {
    Watched& w = Watches();
    XErrorEvent error{};
    {
        const std::lock_guard lock(w.lock);
        DropAnswered(w, display, XLastKnownRequestProcessed(display));
        LateRecord* const end = w.late + w.lateCount;
        LateRecord* const kept = std::find_if(w.late, end, [&](const LateRecord& r) {
            return r.display == display && r.window == window;
        });
        if (kept != end) {
            error = kept->error;
            std::move(kept + 1, end, kept);
            --w.lateCount;
        }
    }
    StopLingering();
    if (error.error_code == 0) {
        return 0;
    }
    problem = DescribeError(display, error);
    return error.error_code;
}

void X11ErrorTrap::Forget(_XDisplay* display, unsigned long window) noexcept {
    Watched& w = Watches();
    {
        const std::lock_guard lock(w.lock);
        const auto gone = [&](Display* d, unsigned long id) {
            return d == display && (window == 0 || id == window);
        };
        LateRecord* const lateEnd =
            std::remove_if(w.late, w.late + w.lateCount,
                           [&](const LateRecord& r) { return gone(r.display, r.window); });
        w.lateCount = static_cast<std::size_t>(lateEnd - w.late);
        if (window == 0) {
            if (w.scannedDisplay == display) {
                w.scannedDisplay = nullptr; // a later connection may have the same address
            }
            Watch* const end =
                std::remove_if(w.watches, w.watches + w.watchCount,
                               [&](const Watch& watch) { return watch.display == display; });
            w.watchCount = static_cast<std::size_t>(end - w.watches);
            w.anyWatch.store(w.watchCount);
        }
    }
    StopLingering();
}

int X11ErrorTrap::ErrorCode() const noexcept {
    const OpenTrap& trap = Trap();
    return trap.hasError ? trap.caught.error_code : 0;
}

std::string X11ErrorTrap::Describe() const {
    const OpenTrap& trap = Trap();
    return trap.hasError ? DescribeError(display_, trap.caught) : std::string();
}

} // namespace kivo::detail
