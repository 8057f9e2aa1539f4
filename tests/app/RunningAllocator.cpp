#include "platform/AllocatorTuning.h"

namespace {

// The running application is measured as zav-library runs: its allocator is tuned before main, while no
// other thread exists, as the program's own entry does first thing.
const bool allocatorTuned = [] {
    zav::tuneAllocatorForInteractiveUse();
    return true;
}();

} // namespace
