#include "base/thread/processor_info.h"

#include "platform/processors.h"

#include <bit>

namespace Kestrova {

void FProcessorInfo::refresh() {
    processorCount = Platform::groupProcessorCount();
    usableProcessorCount = std::popcount(Platform::usableProcessorMask());
}

bool FProcessorInfo::isProcessorUsable(int32_t index) const {
    const bool exists = index >= 0 && static_cast<uint32_t>(index) < processorCount;
    return exists && (Platform::usableProcessorMask() >> index & 1);
}

} // namespace Kestrova
