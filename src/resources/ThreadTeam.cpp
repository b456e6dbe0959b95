#include "resources/ThreadTeam.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <exception>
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

// The counters of one phase: the next chunk to claim, and the chunks done.
struct Phase {
    std::atomic<std::size_t> next{0}, done{0};
};

// What the threads of one call share.
struct Shared {
    Shared(std::size_t n, std::span<const std::size_t> counts, ChunkJob j, const void* c)
        : threads(n), chunks(counts.begin(), counts.end()), phases(counts.size()), job(j),
          context(c) {}
    std::size_t threads;
    std::vector<std::size_t> chunks;
    std::vector<Phase> phases;
    ChunkJob job;
    const void* context;
    // Where threads sleep until the last chunk of a phase is done (a mutex
    // and condition variable: std::atomic::wait of GCC 12's library can miss
    // a wake-up where it has no futex, as on Windows).
    std::mutex waitLock;
    std::condition_variable phaseDone;
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
};

// Runs one chunk; a throwing job stops the chunks not yet begun and keeps
// the first exception for the calling thread.
void RunOne(Shared& shared, std::size_t phase, std::size_t chunk) {
    if (shared.failed.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        shared.job(shared.context, phase, chunk);
    } catch (...) {
        const std::lock_guard<std::mutex> lock(shared.errorLock);
        if (!shared.error) {
            shared.error = std::current_exception();
        }
        shared.failed.store(true, std::memory_order_relaxed);
    }
}

// Claims and runs chunks of every phase, then waits for the phase's other
// chunks: a short spin (the chunks of one phase mostly end within
// microseconds of each other), then asleep until the last one ends, so that
// on a busy machine the waiting threads leave their processors to the thread
// that still works.
void Work(Shared& shared) {
    constexpr int kSpins = 1024;
    for (std::size_t p = 0; p < shared.chunks.size(); ++p) {
        Phase& phase = shared.phases[p];
        const std::size_t chunks = shared.chunks[p];
        const auto finished = [&] { return phase.done.load(std::memory_order_acquire) >= chunks; };
        for (std::size_t c; (c = phase.next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            RunOne(shared, p, c);
            if (phase.done.fetch_add(1, std::memory_order_release) + 1 == chunks) {
                // Taking the lock orders this count before any waiter's
                // check of it, so the notification cannot fall between the
                // check and the wait.
                { const std::lock_guard<std::mutex> lock(shared.waitLock); }
                shared.phaseDone.notify_all();
            }
        }
        for (int spin = 0; spin < kSpins && !finished(); ++spin) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (!finished()) {
            std::unique_lock<std::mutex> lock(shared.waitLock);
            shared.phaseDone.wait(lock, finished);
        }
    }
}

// Thread `id` of the team: starts its children id + 2^r (for each 2^r above
// id, while below the team's size), works, then joins them. Thread 0 (the
// caller) starts 1, 2, 4, ...; thread 1 starts 3, 5, 9, ...; so the team
// doubles with each round of starts.
void Member(Shared& shared, std::size_t id) {
    std::array<std::thread, 64> children;
    std::size_t started = 0;
    for (std::size_t step = id == 0 ? 1 : 2 * std::bit_floor(id);
         step != 0 && step < shared.threads - id; step *= 2) {
        try {
            children[started] =
                std::thread([&shared, child = id + step] { Member(shared, child); });
            ++started;
        } catch (const std::system_error&) {
            break; // the threads that did start (and this one) do the work
        }
    }
    // A thread that starts only after every chunk is done finds none to take
    // and ends at once; the join waits for that.
    Work(shared);
    for (std::size_t c = 0; c < started; ++c) {
        children[c].join();
    }
}

} // namespace

void RunChunks(std::size_t threads, std::span<const std::size_t> chunks, ChunkJob job,
               const void* context) {
    Shared shared(threads == 0 ? 1 : threads, chunks, job, context);
    Member(shared, 0);
    if (shared.error) {
        std::rethrow_exception(shared.error);
    }
}

} // namespace kivo::detail
