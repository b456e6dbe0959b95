// COM for the Windows codecs: a reference that is always released, and the
// apartment of the calling thread entered for the length of one call.
#pragma once

#include <objbase.h>

namespace kivo::detail {

// An owned COM interface pointer, released when it goes.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* operator->() const noexcept { return p_; }
    T* get() const noexcept { return p_; }
    // The slot a creating call writes into (anything held is released first).
    T** Out() noexcept {
        Reset();
        return &p_;
    }
    void Reset() noexcept {
        if (p_ != nullptr) {
            p_->Release();
            p_ = nullptr;
        }
    }

private:
    T* p_ = nullptr;
};

// COM initialised on the calling thread for one codec call, and balanced when
// it ends, so the thread's apartment is as the caller had it. A thread that is
// already in an apartment keeps it: in the multithreaded one the call only
// adds a reference (S_FALSE, balanced); in a single-threaded one it is used as
// it is (RPC_E_CHANGED_MODE, nothing to balance). The imaging factory works in
// either.
class ComApartment {
public:
    ComApartment() noexcept : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // False when COM cannot be used on this thread at all.
    bool Usable() const noexcept { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    HRESULT Result() const noexcept { return result_; }

private:
    HRESULT result_;
};

} // namespace kivo::detail
