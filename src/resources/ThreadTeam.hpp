// The threads of one call of a parallel form: started by the call, joined
// before it returns. Nothing outlives the call.
#pragma once

#include <cstddef>
#include <span>

#include "kivo/Threads.hpp"

namespace kivo::detail {

// The number of threads Threads{n} asks for (0: the hardware threads), at
// least 1.
std::size_t ThreadCount(Threads threads);

// Runs job(context, phase, chunk) for chunk = 0 .. chunks[phase] - 1 of each
// phase in turn, on the calling thread and up to threads - 1 threads started
// for the call (fewer when the system will not start them). The threads start
// one another in a tree, so the last of n starts after about log2(n) thread
// starts rather than n - 1. Any free thread claims the next chunk, so a
// thread that starts late or loses its core to other work holds up only the
// chunk it has; phase p + 1 begins once every chunk of phase p is done (what
// the chunks of p wrote is then visible to all). Returns when the threads
// are joined. When a job throws, the chunks not yet begun are skipped and the
// first exception is rethrown on the calling thread after the join.
using ChunkJob = void (*)(const void* context, std::size_t phase, std::size_t chunk);
void RunChunks(std::size_t threads, std::span<const std::size_t> chunks, ChunkJob job,
               const void* context);

template <class Job>
void RunChunks(std::size_t threads, std::span<const std::size_t> chunks, const Job& job) {
    RunChunks(
        threads, chunks,
        [](const void* context, std::size_t phase, std::size_t chunk) {
            (*static_cast<const Job*>(context))(phase, chunk);
        },
        &job);
}

} // namespace kivo::detail
