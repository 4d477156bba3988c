/*
 * Counts the configured processors, giving at least 1 even when `sysconf` answers -1.
 */
#include "platform/processors.h"

#include <algorithm>

#include <unistd.h>

namespace Kestrova::Platform {

uint32_t groupProcessorCount() {
    return static_cast<uint32_t>(std::clamp<long>(sysconf(_SC_NPROCESSORS_CONF), 1, kProcessorsPerGroup));
}

} // namespace Kestrova::Platform
