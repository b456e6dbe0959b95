/*
 * Implements the window system on WGL. One list, guarded by a mutex, counts the references to each
 * device context and ties it to an on-screen window or to an offscreen record. An offscreen window
 * starts with a helper device context; setting its pixel format through that one makes a pbuffer,
 * and later GetDC calls, new contexts and swaps then go to the pbuffer. Function lookups pass
 * through a cached description of the current context, which can veto an address that the driver
 * gave.
 */
#include "context/WglWindowSystem.hpp"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "context/CurrentFeatures.hpp"
#include "context/WglExtensions.hpp"
#include "context/WglOffscreen.hpp"
#include "kivo/detail/GL11.hpp"

namespace kivo::detail {

namespace {

// Descriptor() casts between the two types, so a difference in size has to stop the build.
static_assert(sizeof(PixelFormatDescriptor) == sizeof(PIXELFORMATDESCRIPTOR));

HDC Dc(std::intptr_t hdc) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HDC
    return reinterpret_cast<HDC>(hdc);
}

const PIXELFORMATDESCRIPTOR* Descriptor(const PixelFormatDescriptor& request) {
    // The same 40 bytes, field by field (see PixelFormat.hpp).
    return reinterpret_cast<const PIXELFORMATDESCRIPTOR*>(&request);
}

// For reading the context's features: wglGetProcAddress, and the OpenGL 1.1
// functions (which it never gives) from opengl32 itself.
ProcAddress LookUpWglOrOpenGL32(const char* name) {
    if (const ProcAddress found = wgl::LookUp(name); found != nullptr) {
        return found;
    }
    // Looked up once and kept. GetModuleHandleA adds no reference to the module, so there is
    // nothing to free.
    static const HMODULE opengl32 = GetModuleHandleA("opengl32.dll");
    return opengl32 != nullptr ? reinterpret_cast<ProcAddress>(::GetProcAddress(opengl32, name))
                               : nullptr;
}

} // namespace

WglWindowSystem& WglWindowSystem::Instance() {
    // Never destroyed: offscreen windows may outlive any static destructor order.
    static WglWindowSystem* const instance = new WglWindowSystem();
    return *instance;
}

WindowSystem& PlatformWindowSystem() {
    return WglWindowSystem::Instance();
}

// Callers hold mutex_. The result points into deviceContexts_, so it is good only until the next
// push_back or erase.
WglWindowSystem::DeviceContext* WglWindowSystem::Find(std::intptr_t hdc) {
    if (hdc == 0) {
        return nullptr;
    }
    const auto found = std::find_if(deviceContexts_.begin(), deviceContexts_.end(),
                                    [hdc](const DeviceContext& d) { return d.hdc == hdc; });
    return found != deviceContexts_.end() ? &*found : nullptr;
}

WindowRecord* WglWindowSystem::OffscreenOf(std::intptr_t hdc) {
    const DeviceContext* found = Find(hdc);
    return found != nullptr ? found->offscreen : nullptr;
}

// Keeps one entry per handle value. When GetDC yields the same hdc twice, the entry stands at 2
// references and two ReleaseDC calls are needed to drop it. For a known handle, hwnd and offscreen
// are ignored: the entry keeps those it was made with. Callers hold mutex_.
std::intptr_t WglWindowSystem::AddReference(std::intptr_t hdc, HWND__* hwnd,
                                            WindowRecord* offscreen) {
    if (DeviceContext* known = Find(hdc); known != nullptr) {
        ++known->references;
    } else {
        deviceContexts_.push_back(DeviceContext{hdc, hwnd, offscreen, 1});
    }
    return hdc;
}

std::intptr_t WglWindowSystem::GetDC(const NativeWindow& window) {
    const std::lock_guard lock(mutex_);
    if (WindowRecord* offscreen = window.offscreen(); offscreen != nullptr) {
        // Nothing has been recorded yet at this point, so a failure leaves no reference to give
        // back.
        if (!MakeOffscreenHelper(*offscreen)) {
            return 0;
        }
        // Once the pixel format is set, drawing goes to the pbuffer.
        const std::intptr_t hdc =
            offscreen->pbufferDc != 0 ? offscreen->pbufferDc : offscreen->helperDc;
        // An offscreen window can have two entries, one for the helper and one for the pbuffer,
        // both pointing to the same record. The null hwnd is never used, since ::ReleaseDC is
        // called only for entries without an offscreen record.
        return AddReference(hdc, nullptr, offscreen);
    }
    if (window.hwnd() == nullptr) {
        return 0;
    }
    const HDC hdc = ::GetDC(window.hwnd());
    if (hdc == nullptr) {
        return 0;
    }
    return AddReference(reinterpret_cast<std::intptr_t>(hdc), window.hwnd(), nullptr);
}

bool WglWindowSystem::ReleaseDC(std::intptr_t hdc) {
    const std::lock_guard lock(mutex_);
    DeviceContext* found = Find(hdc);
    if (found == nullptr) {
        return false;
    }
    if (--found->references == 0) {
        // An offscreen window's device contexts stay with it until it goes.
        if (found->offscreen == nullptr) {
            ::ReleaseDC(found->hwnd, Dc(found->hdc));
        }
        // The distance from data() turns the pointer into an index for erase; `found` is dangling
        // afterwards.
        deviceContexts_.erase(deviceContexts_.begin() + (found - deviceContexts_.data()));
    }
    return true;
}

bool WglWindowSystem::RetainDC(std::intptr_t hdc) {
    const std::lock_guard lock(mutex_);
    DeviceContext* found = Find(hdc);
    if (found == nullptr) {
        return false;
    }
    ++found->references;
    return true;
}

std::int32_t WglWindowSystem::ChoosePixelFormat(std::intptr_t hdc,
                                                const PixelFormatDescriptor& request) {
    return ::ChoosePixelFormat(Dc(hdc), Descriptor(request));
}

bool WglWindowSystem::SetPixelFormat(std::intptr_t hdc, std::int32_t format,
                                     const PixelFormatDescriptor& request) {
    const std::lock_guard lock(mutex_);
    if (WindowRecord* offscreen = OffscreenOf(hdc); offscreen != nullptr) {
        if (offscreen->pbuffer != nullptr) {
            // A window keeps the format it was given first (and its one pbuffer).
            return offscreen->format == format;
        }
        // The first format has to come through the helper's device context, the only one there is
        // before the pbuffer is made.
        return hdc == offscreen->helperDc && MakeOffscreenPbuffer(*offscreen, format, request);
    }
    return ::SetPixelFormat(Dc(hdc), format, Descriptor(request)) != FALSE;
}

std::intptr_t WglWindowSystem::CreateContext(std::intptr_t hdc) {
    std::intptr_t target = hdc;
    {
        const std::lock_guard lock(mutex_);
        // The caller may still hold the helper's device context from before SetPixelFormat. The
        // context is made for the pbuffer's instead, so that it matches the surface it will draw
        // into. The lock covers only this lookup, not the driver call.
        if (const WindowRecord* offscreen = OffscreenOf(hdc);
            offscreen != nullptr && offscreen->pbufferDc != 0) {
            target = offscreen->pbufferDc;
        }
    }
    return reinterpret_cast<std::intptr_t>(wglCreateContext(Dc(target)));
}

bool WglWindowSystem::MakeCurrent(std::intptr_t hdc, std::intptr_t hglrc) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle holds an HGLRC
    return wglMakeCurrent(Dc(hdc), reinterpret_cast<HGLRC>(hglrc)) != FALSE;
}

bool WglWindowSystem::SwapBuffers(std::intptr_t hdc) {
    bool offscreen = false;
    {
        const std::lock_guard lock(mutex_);
        const WindowRecord* record = OffscreenOf(hdc);
        // The answer is copied out under the lock, so the record is not touched during the flush
        // or the swap.
        offscreen = record != nullptr && hdc == record->pbufferDc;
    }
    if (offscreen) {
        // A pbuffer has no screen to present to: its picture stays in place for
        // reading back, as with an EGL pbuffer; the drawing is flushed.
        if (wglGetCurrentDC() == Dc(hdc)) {
            // glFlush acts on whatever context is current, so it is called only when this thread
            // draws through hdc; otherwise it would flush unrelated drawing. The swap counts as
            // done either way.
            gl11::glFlush();
        }
        return true;
    }
    return ::SwapBuffers(Dc(hdc)) != FALSE;
}

// Caches the features of one context, keyed by its handle, and reads them again when another
// context is current. The reference returned is to that single shared slot, which the next such
// read overwrites. No lock is taken here: GetProcAddress holds mutex_ across both the call and its
// use of the result.
const ContextFeatures& WglWindowSystem::CurrentFeatures() {
    void* const current = wglGetCurrentContext();
    if (current != featuresContext_) {
        features_ = ReadCurrentFeatures(&LookUpWglOrOpenGL32);
        featuresContext_ = current;
    }
    return features_;
}

ProcAddress WglWindowSystem::GetProcAddress(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const ProcAddress found = wgl::LookUp(name);
    if (found == nullptr) {
        return nullptr;
    }
    // wglGetProcAddress is honest about names it lacks, but it may answer with
    // a function that the context's version and extensions do not offer.
    const EntryPointRow* row = FindEntryPoint(std::string_view(name));
    // Only names with a row in the entry point table can be vetoed; for others the driver's answer
    // stands.
    if (row != nullptr) {
        const std::lock_guard lock(mutex_);
        if (!Offers(CurrentFeatures(), *row)) {
            return nullptr;
        }
    }
    return found;
}

bool WglWindowSystem::ForgetWindow(const NativeWindow& window) {
    const std::lock_guard lock(mutex_);
    bool held = false;
    // erase returns the entry after the removed one, so the loop steps forward by itself only when
    // it keeps an entry.
    for (auto at = deviceContexts_.begin(); at != deviceContexts_.end();) {
        // An offscreen window is matched by its record, which covers helper and pbuffer entries
        // alike. An on-screen one is matched by hwnd, and only among entries without a record,
        // because offscreen entries have a null hwnd.
        const bool ofWindow = window.offscreen() != nullptr
                                  ? at->offscreen == window.offscreen()
                                  : at->offscreen == nullptr && at->hwnd == window.hwnd();
        if (!ofWindow || window.isNone()) {
            ++at;
            continue;
        }
        if (at->offscreen == nullptr) {
            ::ReleaseDC(at->hwnd, Dc(at->hdc));
        }
        held = true;
        at = deviceContexts_.erase(at);
    }
    if (WindowRecord* offscreen = window.offscreen(); offscreen != nullptr) {
        // A helper counts as held even when every device context has already been released. The
        // entries pointing to the record were erased above, before its resources are freed.
        held = held || offscreen->helper != nullptr;
        FreeOffscreen(*offscreen);
    }
    return held;
}

// Counts distinct handles, not references: one handle retained twice still counts as 1.
std::size_t WglWindowSystem::LiveDeviceContexts() const {
    const std::lock_guard lock(mutex_);
    return deviceContexts_.size();
}

} // namespace kivo::detail
