#include "resources/ThreadTeam.hpp"

#include <atomic>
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
    Shared(std::span<const std::size_t> counts, ChunkJob j, const void* c)
        : chunks(counts.begin(), counts.end()), phases(counts.size()), job(j), context(c) {}
    std::vector<std::size_t> chunks;
    std::vector<Phase> phases;
    ChunkJob job;
    const void* context;
};

// Claims and runs chunks of every phase, then waits for the phase's other
// chunks: a short spin (the chunks of one phase end within microseconds of
// each other), then yielding the processor to whatever else wants it.
void Work(Shared& shared) {
    for (std::size_t p = 0; p < shared.chunks.size(); ++p) {
        Phase& phase = shared.phases[p];
        const std::size_t chunks = shared.chunks[p];
        for (std::size_t c; (c = phase.next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            shared.job(shared.context, p, c);
            phase.done.fetch_add(1, std::memory_order_release);
        }
        for (int spin = 0; phase.done.load(std::memory_order_acquire) < chunks; ++spin) {
            if (spin < 256) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    }
}

} // namespace

void RunChunks(std::size_t threads, std::span<const std::size_t> chunks, ChunkJob job,
               const void* context) {
    Shared shared(chunks, job, context);
    std::vector<std::thread> workers;
    if (threads > 1) {
        workers.reserve(threads - 1);
    }
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&shared] { Work(shared); });
        } catch (const std::system_error&) {
            break; // the threads that did start (and this one) do the work
        }
    }
    // A thread that starts only after every chunk is done finds none to take
    // and ends at once; the join waits for that.
    Work(shared);
    for (std::thread& worker : workers) {
        worker.join();
    }
}

} // namespace kivo::detail
