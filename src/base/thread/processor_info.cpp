#include "base/thread/processor_info.h"

#include "platform/processors.h"
#include "platform/thread.h"

#include <bit>

namespace Kestrova {
namespace {

/// One bit for each processor that the process may run on, or 0 when the system does not tell.
uint64_t usableProcessorMask() {
    Platform::ProcessAffinity affinity;
    const int32_t error = Platform::getProcessAffinityMasks(Platform::currentProcess(), affinity);
    return error ? 0 : affinity.processMask;
}

} // namespace

void FProcessorInfo::refresh() {
    processorCount = Platform::groupProcessorCount();
    usableProcessorCount = std::popcount(usableProcessorMask());
}

bool FProcessorInfo::isProcessorUsable(int32_t index) const {
    const bool exists = index >= 0 && static_cast<uint32_t>(index) < processorCount;
    return exists && (usableProcessorMask() >> index & 1);
}

} // namespace Kestrova
