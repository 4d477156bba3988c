/*
 * Passes on the process's affinity masks, but turns a successful answer of two zero masks into
 * `kNoProcessAffinity`.
 */
#include "thread/affinity.h"

namespace Kestrova::Thread {

int32_t getProcessAffinity(Platform::SystemProcess* process, ProcessAffinity& affinity) {
    if (const int32_t error = Platform::getProcessAffinityMasks(process, affinity))
        return error;
    return affinity.processMask == 0 && affinity.systemMask == 0 ? kNoProcessAffinity : 0;
}

} // namespace Kestrova::Thread
