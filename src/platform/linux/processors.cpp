#include "platform/processors.h"

#include <algorithm>

#include <sched.h>
#include <unistd.h>

namespace Kestrova::Platform {

constexpr long kGroupSize = 64;

uint32_t groupProcessorCount() {
    return static_cast<uint32_t>(std::clamp(sysconf(_SC_NPROCESSORS_CONF), 1L, kGroupSize));
}

uint64_t usableProcessorMask() {
    cpu_set_t usable;
    if (sched_getaffinity(getpid(), sizeof usable, &usable) != 0)
        return 0;
    uint64_t mask = 0;
    for (int index = 0; index < kGroupSize; ++index)
        if (CPU_ISSET(index, &usable))
            mask |= uint64_t{1} << index;
    return mask;
}

} // namespace Kestrova::Platform
