// The array the normal operations return.
#pragma once

#include <cstddef>
#include <vector>

namespace kivo::detail {

// A zero-filled array of n floats. Where the system allows, the whole 2 MiB
// pages inside a large one are backed by huge pages before the fill touches
// them (one page fault per 2 MiB instead of per 4 KiB, and fewer TLB misses
// for the scattered stores that follow). One allocation; one system call on
// Linux for an array of 4 MiB or more.
std::vector<float> NewNormalArray(std::size_t n);

// The same before the fill: an empty vector with room for n floats, its
// large pages advised as above. resize(n) fills it.
std::vector<float> ReservedNormalArray(std::size_t n);

// Asks the system to back [begin, begin + bytes) with huge pages, as far as
// it covers whole huge pages; advice only (nothing happens where the system
// has none, or declines).
void AdviseHugePages(void* begin, std::size_t bytes);

} // namespace kivo::detail
