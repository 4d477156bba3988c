// The priority of the whole process, which is the host's. Each answers false when the system refuses.
#pragma once

#include "platform/process.h"

namespace Kestrova::Base::Thread {

/// High, or else normal.
inline bool setProcessHighPriority(bool high) {
    return setPriorityClass(high ? Platform::PriorityClass::high : Platform::PriorityClass::normal);
}

/// Above normal, or else below normal.
inline bool setProcessAboveNormalPriority(bool above) {
    return setPriorityClass(above ? Platform::PriorityClass::aboveNormal
                                  : Platform::PriorityClass::belowNormal);
}

/// Whether the system may raise a thread's priority for a moment when its wait ends.
inline bool enableProcessPriorityBoost(bool enable) {
    return Platform::setPriorityBoost(enable);
}

} // namespace Kestrova::Base::Thread
