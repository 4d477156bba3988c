#include "platform/processors.h"

#include <windows.h>

namespace Kestrova::Platform {

uint32_t groupProcessorCount() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors;
}

uint64_t usableProcessorMask() {
    DWORD_PTR process, system;
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ? process : 0;
}

} // namespace Kestrova::Platform
