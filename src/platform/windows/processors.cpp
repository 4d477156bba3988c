/*
 * Answers GetSystemInfo's processor count, which covers the calling thread's group only.
 */
#include "platform/processors.h"

#include <windows.h>

namespace Kestrova::Platform {

uint32_t groupProcessorCount() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors;
}

} // namespace Kestrova::Platform
