// The memory the calling process has held at its peak, for tests that check
// that refusing an input does not allocate for it first.
#pragma once

#include <cstddef>

namespace kivo::testing {

// The most resident memory the process has had, in bytes (Linux: the maximum
// resident set size; Windows: the peak working set); 0 when the system does
// not say.
std::size_t PeakResidentBytes();

} // namespace kivo::testing
