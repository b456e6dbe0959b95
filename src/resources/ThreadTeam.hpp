// The threads of one call of a parallel form: started by the call, joined
// before it returns. Nothing outlives the call.
#pragma once

#include <cstddef>

#include "kivo/Threads.hpp"

namespace kivo::detail {

// The number of threads Threads{n} asks for (0: the hardware threads), at
// least 1.
std::size_t ThreadCount(Threads threads);

// Runs job(phase, part) for part = 0 .. parts - 1 at once, part 0 on the
// calling thread, for phase 0, then (once every part has returned) phase 1,
// and so on up to `phases`. Returns the number of parts that ran: `parts`,
// or fewer when the system would not start as many threads (at least 1, the
// calling thread alone). The job must not throw and must divide its work by
// the count it is handed: job(phase, part, count).
using PartJob = void (*)(const void* context, std::size_t phase, std::size_t part,
                         std::size_t count);
std::size_t RunInParts(std::size_t parts, std::size_t phases, PartJob job, const void* context);

template <class Job>
std::size_t RunInParts(std::size_t parts, std::size_t phases, const Job& job) {
    return RunInParts(
        parts, phases,
        [](const void* context, std::size_t phase, std::size_t part, std::size_t count) {
            (*static_cast<const Job*>(context))(phase, part, count);
        },
        &job);
}

} // namespace kivo::detail
