#include "platform/AllocatorTuning.h"

#include <malloc.h>

namespace zav {

void tuneAllocatorForInteractiveUse() {
    // A tuning only: where the setting is refused, the allocator keeps its defaults.
    (void)::mallopt(M_MXFAST, 0);
}

} // namespace zav
