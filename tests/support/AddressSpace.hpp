// Address space without memory behind it, for tests that hand over huge arrays
// that the code under test must refuse before it reads them.
#pragma once

#include <cstddef>

namespace kivo::testing {

// `size` bytes of reserved, never-touched address space (null when the system
// refuses); give it back with ReleaseAddressSpace.
void* ReserveAddressSpace(std::size_t size);
void ReleaseAddressSpace(void* pages, std::size_t size);

} // namespace kivo::testing
