// The demo's window tests with Win32 windows (under Wine, on the test command's Xvfb).
#include <windows.h>

#include <chrono>
#include <thread>

#include "DemoScreen.hpp"

namespace kivo::testing {
namespace {

// Passed through EnumWindows to the callback: pid is what to look for, found is the answer and
// stays null without a match.
struct Search {
    DWORD pid;
    HWND found;
};

// Returning FALSE stops the enumeration at the first visible window of the process; TRUE moves on
// to the next window.
BOOL CALLBACK MatchProcess(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && IsWindowVisible(hwnd) != FALSE) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND Handle(DemoScreen::WindowId window) {
    return reinterpret_cast<HWND>(window);
}

class Win32DemoScreen final : public DemoScreen {
public:
    WindowId FindWindowOf(pid_t pid) override {
        // 3000 attempts with 10 ms of sleep between them give the 30 seconds, since the demo may
        // not have shown its window yet.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            Search search{static_cast<DWORD>(pid), nullptr};
            EnumWindows(MatchProcess, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) {
                return reinterpret_cast<WindowId>(search.found);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    void Raise(WindowId window) override {
        // Topmost windows stay above ordinary ones even when those are activated. The flags make
        // the call ignore the zero position and size.
        SetWindowPos(Handle(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }

    // Copied from the screen's device context.
    Picture Screenshot(WindowId window, int width, int height) override {
        // The client area's top-left corner in screen coordinates, because the copy reads from the
        // whole screen's device context.
        POINT origin{0, 0};
        ClientToScreen(Handle(window), &origin);
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // rows top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        Picture picture;
        if (section != nullptr) {
            const HGDIOBJ previous = SelectObject(memory, section);
            if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != FALSE) {
                // GDI may batch drawing calls, so the copy has to be flushed before the section's
                // memory is read directly.
                GdiFlush();
                const auto* bytes = static_cast<const std::uint8_t*>(bits);
                // At 32 bits a pixel the rows have no padding, so the section is exactly width *
                // height * 4 bytes and is copied in one go.
                picture = {
                    width, height,
                    std::vector<std::uint8_t>(bytes, bytes + std::size_t(width) * height * 4)};
                // BitBlt gives no meaningful alpha, so it is set to opaque.
                for (std::size_t at = 3; at < picture.bgra.size(); at += 4) {
                    picture.bgra[at] = 255;
                }
            }
            // A bitmap must not be deleted while it is selected into a device context, so the
            // previous one goes back first.
            SelectObject(memory, previous);
            DeleteObject(section);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return picture;
    }

    void Resize(WindowId window, int width, int height) override {
        // SetWindowPos takes the outer size, so the client rectangle is grown by the frame. With
        // 8-pixel borders and a 31-pixel top, 160 x 120 becomes 176 x 159.
        RECT frame{0, 0, width, height};
        AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(Handle(window), GWL_STYLE)),
                         FALSE);
        SetWindowPos(Handle(window), nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    }

    void SendEscape(WindowId window) override {
        // Posted to the window's message queue, so the call returns without waiting for the demo
        // to handle the key.
        PostMessageA(Handle(window), WM_KEYDOWN, VK_ESCAPE, 0);
    }

    void SendCloseRequest(WindowId window) override {
        PostMessageA(Handle(window), WM_CLOSE, 0, 0);
    }
};

} // namespace

// There is no condition under which the tests are skipped here, so the reason string is left
// untouched.
std::unique_ptr<DemoScreen> OpenDemoScreen(std::string&) {
    return std::make_unique<Win32DemoScreen>();
}

} // namespace kivo::testing
