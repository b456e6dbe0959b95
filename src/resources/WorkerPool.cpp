#include "resources/WorkerPool.hpp"

#include <algorithm>
#include <cstdlib>

namespace kivo::detail {
namespace {

constexpr std::size_t kDefaultCap = 8, kMostThreads = 64;

std::size_t ConfiguredThreads() {
    if (const char* text = std::getenv("KIVO_THREADS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= kMostThreads) {
            return n;
        }
    }
    const std::size_t processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(processors, 1, kDefaultCap);
}

} // namespace

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(ConfiguredThreads());
    return pool;
}

WorkerPool::WorkerPool(std::size_t threads) {
    workers_.reserve(threads - 1);
    for (std::size_t part = 1; part < threads; ++part) {
        workers_.emplace_back([this, part] { Work(part); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

namespace {

// Spins up to `rounds` times until done() holds; whether it did.
template <class Done>
bool SpinUntil(int rounds, const Done& done) {
    for (int i = 0; i < rounds; ++i) {
        if (done()) {
            return true;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return done();
}

} // namespace

bool WorkerPool::TryRun(Call call, const void* context, std::size_t phases,
                        std::size_t scratchWords) {
    const std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock()) {
        return false;
    }
    if (scratch_.size() < scratchWords) {
        scratch_.resize(scratchWords);
    }
    for (std::size_t phase = 0; phase < phases; ++phase) {
        {
            const std::lock_guard lock(mutex_);
            call_ = call;
            context_ = context;
            phase_ = phase;
            pending_.store(workers_.size(), std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        call(context, phase, 0);
        const auto finished = [this] { return pending_.load(std::memory_order_acquire) == 0; };
        if (!SpinUntil(kSpins, finished)) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, finished);
        }
    }
    return true;
}

void WorkerPool::Work(std::size_t part) {
    std::size_t seen = 0;
    for (;;) {
        const auto woken = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        std::unique_lock lock(mutex_, std::defer_lock);
        if (!SpinUntil(kSpins, woken)) {
            lock.lock();
            wake_.wait(lock, [&] { return stopping_ || woken(); });
            if (stopping_) {
                return;
            }
        } else {
            lock.lock();
        }
        if (stopping_) {
            return;
        }
        seen = generation_.load(std::memory_order_relaxed);
        const Call call = call_;
        const void* context = context_;
        const std::size_t phase = phase_;
        lock.unlock();
        call(context, phase, part);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const std::lock_guard done(mutex_);
            done_.notify_one();
        }
    }
}

} // namespace kivo::detail
