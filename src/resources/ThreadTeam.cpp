#include "resources/ThreadTeam.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kivo::detail {

std::size_t ThreadCount(Threads threads) {
    if (threads.count != 0) {
        return threads.count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : hardware;
}

namespace {

// All parts wait here between phases: a short spin (phases of one call follow
// each other within microseconds), then a condition variable.
class Barrier {
public:
    explicit Barrier(std::size_t parts) : parts_(parts) {}

    void ArriveAndWait() {
        const std::size_t generation = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts_) {
            arrived_.store(0, std::memory_order_relaxed);
            {
                const std::lock_guard lock(mutex_);
                generation_.store(generation + 1, std::memory_order_release);
            }
            wake_.notify_all();
            return;
        }
        const auto passed = [&] {
            return generation_.load(std::memory_order_acquire) != generation;
        };
        for (int i = 0; i < kSpins; ++i) {
            if (passed()) {
                return;
            }
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        std::unique_lock lock(mutex_);
        wake_.wait(lock, passed);
    }

private:
    static constexpr int kSpins = 1 << 12;
    const std::size_t parts_;
    std::atomic<std::size_t> arrived_{0}, generation_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

} // namespace

std::size_t RunInParts(std::size_t parts, std::size_t phases, PartJob job, const void* context) {
    if (parts <= 1) {
        for (std::size_t phase = 0; phase < phases; ++phase) {
            job(context, phase, 0, 1);
        }
        return 1;
    }
    // The workers wait for the count of threads that started before phase 0.
    std::atomic<std::size_t> count{0};
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    Barrier* barrier = nullptr;
    std::mutex start;
    std::condition_variable started;
    const auto work = [&](std::size_t part) {
        {
            std::unique_lock lock(start);
            started.wait(lock, [&] { return count.load(std::memory_order_acquire) != 0; });
        }
        const std::size_t n = count.load(std::memory_order_acquire);
        if (part >= n) {
            return;
        }
        for (std::size_t phase = 0; phase < phases; ++phase) {
            job(context, phase, part, n);
            barrier->ArriveAndWait();
        }
    };
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            workers.emplace_back(work, part);
        } catch (const std::system_error&) {
            break; // run with the threads that did start
        }
    }
    const std::size_t n = workers.size() + 1;
    Barrier sync(n);
    barrier = &sync;
    {
        const std::lock_guard lock(start);
        count.store(n, std::memory_order_release);
    }
    started.notify_all();
    for (std::size_t phase = 0; phase < phases; ++phase) {
        job(context, phase, 0, n);
        sync.ArriveAndWait();
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return n;
}

} // namespace kivo::detail
