// kivo::Threads: the thread count argument of the parallel forms of
// operations (KIVO::CreateNormal, KIVO::CreateSmoothNormal). Only those
// forms start threads; every other operation runs on the calling thread.
#pragma once

#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo {

// At most `count` threads for one call, the calling thread among them;
// 0 means one per hardware thread (std::thread::hardware_concurrency()).
// The threads are started by the call and joined before it returns.
struct Threads {
    unsigned count = 0;
};

} // namespace kivo
KIVO_DETAIL_EXPORT_END
