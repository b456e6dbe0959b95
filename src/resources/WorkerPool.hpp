// The worker threads behind the large-mesh normal loops: started once, on the
// first call that wants them, and kept until the process ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kivo::detail {

class WorkerPool {
public:
    // The pool of the process. Its size is KIVO_THREADS when that environment
    // variable holds a number from 1 to 64 at the first call, otherwise the
    // processor count capped at 8; the calling thread is one of them, so size
    // 1 starts no thread at all.
    static WorkerPool& Shared();

    std::size_t Size() const { return workers_.size() + 1; }

    // Runs job(phase, part) for part = 0 .. Size() - 1 at once, part 0 on the
    // calling thread, for phase 0, then (once every part has returned) for
    // phase 1 and so on up to `phases`; returns when the last phase is done.
    // Returns false at once, running nothing, while another thread's job holds
    // the pool. Before phase 0, Scratch() is made at least `scratchWords`
    // long (the one allocation, and only when a job asks for more than any
    // before it: the pool keeps its largest scratch until the process ends).
    // `job` must not throw.
    template <class Job>
    bool TryRun(const Job& job, std::size_t phases, std::size_t scratchWords = 0) {
        return TryRun([](const void* context, std::size_t phase,
                         std::size_t part) { (*static_cast<const Job*>(context))(phase, part); },
                      &job, phases, scratchWords);
    }

    // Words the running job may use as it likes, shared by its parts; their
    // contents are whatever the last job left. Only for use inside a job.
    std::uint64_t* Scratch() { return scratch_.data(); }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

private:
    using Call = void (*)(const void* context, std::size_t phase, std::size_t part);

    explicit WorkerPool(std::size_t threads);
    bool TryRun(Call call, const void* context, std::size_t phases, std::size_t scratchWords);
    void Work(std::size_t part);

    // Waiting threads spin this many rounds on the atomics below before they
    // block: the phases of one job follow each other within microseconds.
    static constexpr int kSpins = 1 << 14;

    std::mutex busy_; // held by the thread whose job runs
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Call call_ = nullptr;
    const void* context_ = nullptr;
    std::size_t phase_ = 0;
    std::atomic<std::size_t> generation_{0}, pending_{0}; // written under mutex_ or atomically
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::vector<std::uint64_t> scratch_; // written only under busy_
};

} // namespace kivo::detail
