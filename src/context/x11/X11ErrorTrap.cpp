#include "context/x11/X11ErrorTrap.hpp"

#include <X11/Xlib.h>

#include <atomic>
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
};

// How many traps this thread has open (the outermost one is installed).
thread_local int openOnThisThread = 0;

OpenTrap& Trap() {
    // Never destroyed: a trap may be opened while static objects are destroyed.
    static OpenTrap* const trap = new OpenTrap();
    return *trap;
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

} // namespace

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
    trap.application.store(XSetErrorHandler(&Catch));
    trap.applicationKnown.store(true);
}

X11ErrorTrap::~X11ErrorTrap() {
    --openOnThisThread;
    if (!outermost_) {
        return;
    }
    OpenTrap& trap = Trap();
    SyncIfPending(display_);
    // A Catch still running on another thread may read `application`: it stays.
    XSetErrorHandler(trap.application.load());
    trap.display.store(nullptr);
    trap.owner.store(std::thread::id{});
    trap.oneAtATime.unlock();
}

bool X11ErrorTrap::Sync() {
    SyncIfPending(display_);
    return Trap().hasError;
}

int X11ErrorTrap::ErrorCode() const noexcept {
    const OpenTrap& trap = Trap();
    return trap.hasError ? trap.caught.error_code : 0;
}

std::string X11ErrorTrap::Describe() const {
    const OpenTrap& trap = Trap();
    if (!trap.hasError) {
        return {};
    }
    char text[256] = {};
    XGetErrorText(display_, trap.caught.error_code, text, sizeof text);
    // Core requests have names in Xlib's error database; extension requests do not.
    const std::string major = std::to_string(trap.caught.request_code);
    char request[128] = {};
    XGetErrorDatabaseText(display_, "XRequest", major.c_str(), "", request, sizeof request);
    std::string out(text);
    out.append(" on ");
    if (request[0] != '\0') {
        out.append(request);
    } else {
        out.append("request ")
            .append(major)
            .append(".")
            .append(std::to_string(trap.caught.minor_code));
    }
    return out;
}

} // namespace kivo::detail
