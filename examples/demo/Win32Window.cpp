// The --window run on Windows: a Win32 window drawn on WM_PAINT and continuously,
// until Esc or close.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "Run.hpp"
#include "Scene.hpp"
#include "WindowFrames.hpp"
#include "kivo/GL.hpp"
#include "kivo/Window.hpp"

namespace demo {

using kivo::GL;

namespace {

constexpr const char* kClassName = "kivo demo window";

// What the window procedure learnt since the loop last looked.
struct Events {
    bool quit = false;
    bool destroyed = false;
    bool painted = false;
    int width = 0, height = 0; // new client size, 0 when unchanged
};

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* events = reinterpret_cast<Events*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (events == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_PAINT:
        // A paint event draws through the library's device context of the window
        // being painted; the event's own one goes back (EndPaint) right after.
        GL::MakeCurrent(kivo::PaintEventArgs::FromWmPaint(hwnd));
        events->painted = true;
        return 0;
    case WM_SIZE:
        if (LOWORD(lParam) != 0 && HIWORD(lParam) != 0) {
            events->width = LOWORD(lParam);
            events->height = HIWORD(lParam);
        }
        return 0;
    case WM_KEYDOWN:
        events->quit = events->quit || wParam == VK_ESCAPE;
        return 0;
    case WM_CLOSE:
        events->quit = true; // the window stays until the last frame is drawn
        return 0;
    case WM_DESTROY:
        events->destroyed = true;
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Dispatches the waiting messages (or, when `wait`, at least one) and returns what they said.
Events TakeEvents(Events& pending, int& width, int& height, bool wait) {
    MSG message;
    if (wait && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    Events events = pending;
    pending = Events{};
    if (events.width == width && events.height == height) {
        events.width = events.height = 0;
    }
    if (events.width != 0) {
        width = events.width;
        height = events.height;
    }
    return events;
}

HWND MakeWindow(const Options& options, Events& events) {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    // Its own device context: the one OpenGL draws through stays the same.
    description.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = WindowProcedure;
    description.hInstance = GetModuleHandleA(nullptr);
    description.hCursor = LoadCursor(nullptr, IDC_ARROW);
    description.lpszClassName = kClassName;
    if (RegisterClassExA(&description) == 0) {
        throw std::runtime_error("--window: cannot register the window class");
    }
    RECT frame{0, 0, options.width, options.height};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRect(&frame, style, FALSE);
    const HWND hwnd =
        CreateWindowExA(0, kClassName, "kivo demo", style, 0, 0, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, description.hInstance, nullptr);
    if (hwnd == nullptr) {
        throw std::runtime_error("--window: cannot create the window");
    }
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&events));
    return hwnd;
}

} // namespace

int RunWindow(const Options& options) {
    Events pending;
    const HWND hwnd = MakeWindow(options, pending);
    const auto [hdc, context] = GL::Init(kivo::NativeWindow::Win32(hwnd));
    if (hdc == 0 || context == 0) {
        throw std::runtime_error("GL::Init() could not make a context current on the window");
    }
    GL::SwapIntervalEXT(1);
    ShowWindow(hwnd, SW_SHOW);
    int width = options.width, height = options.height;
    Scene scene(options.texture, width, height);

    WindowFrames frames(options);
    for (std::int64_t frame = 0;; ++frame) {
        const Events events = TakeEvents(pending, width, height, false);
        if (events.destroyed) {
            break;
        }
        if (events.width != 0) {
            scene.Resize(width, height);
        }
        // Between events the window is drawn continuously, paced by the swap interval.
        // The frame after a quit request is the last one, and the one --out saves.
        const bool last = frames.IsLast(frame, events.quit);
        frames.Present(scene, frame, last, width, height);
        if (last) {
            // --hold: the last frame stays, redrawn when painted, until a quit request.
            while (options.hold && !events.quit) {
                const Events held = TakeEvents(pending, width, height, true);
                if (held.quit || held.destroyed) {
                    break;
                }
                if (held.width != 0) {
                    scene.Resize(width, height);
                }
                if (held.painted || held.width != 0) {
                    scene.Draw(frame);
                    GL::SwapBuffers();
                }
            }
            break;
        }
    }
    frames.PrintSummary(width, height);
    // Take the context off the thread before the window goes.
    GL::MakeCurrent();
    DestroyWindow(hwnd);
    return 0;
}

} // namespace demo
