// Windows gives large pages only to processes holding SeLockMemoryPrivilege
// and only through VirtualAlloc, not to memory from operator new: no advice.
#include "resources/NormalArray.hpp"

namespace kivo::detail {

void AdviseHugePages(void* /*begin*/, std::size_t /*bytes*/) {}

} // namespace kivo::detail
