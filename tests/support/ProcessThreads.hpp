// The threads of the calling process, as the system counts them, for tests
// that check that an operation leaves no thread behind.
#pragma once

#include <cstddef>

namespace kivo::testing {

// The number of threads the process has now (Linux: /proc/self/status;
// Windows: a snapshot of the system's threads); 0 when the system does not say.
std::size_t ProcessThreads();

} // namespace kivo::testing
