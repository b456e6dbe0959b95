#include "support/X11Windows.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace kivo::testing {

unsigned long MakeX11Window(Display* display, int size, XEvent* firstExpose) {
    const auto side = static_cast<unsigned>(size);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, side, side,
                                              0, BlackPixel(display, DefaultScreen(display)),
                                              BlackPixel(display, DefaultScreen(display)));
    XSetWindowAttributes attributes{};
    attributes.backing_store = WhenMapped;
    XChangeWindowAttributes(display, window, CWBackingStore, &attributes);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    if (firstExpose != nullptr) {
        XMapWindow(display, window);
        do {
            XWindowEvent(display, window, ExposureMask, firstExpose);
        } while (firstExpose->type != Expose);
    }
    return window;
}

unsigned long PixelOnScreen(Display* display, unsigned long window, int x, int y) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return ~0ul;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    auto channel = [pixel](unsigned long mask) {
        unsigned long value = pixel & mask;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            value >>= 1;
        }
        return value;
    };
    const unsigned long rgb = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                              channel(image->blue_mask);
    XDestroyImage(image);
    return rgb;
}

PrivateXServer::PrivateXServer(const std::string& screen) {
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        char fd[16];
        std::snprintf(fd, sizeof fd, "%d", ready[1]);
        // Xvfb picks a free display number and writes it to the pipe when it is ready.
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char number[16] = {};
    std::size_t got = 0;
    while (pid_ > 0 && got < sizeof number - 1) {
        const ssize_t n = read(ready[0], number + got, 1);
        if (n <= 0 || number[got] == '\n') {
            break;
        }
        ++got;
    }
    close(ready[0]);
    if (got > 0) {
        name_.assign(1, ':').append(number, got);
    }
}

PrivateXServer::~PrivateXServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool SanitizerAllocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace kivo::testing
