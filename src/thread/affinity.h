// The processors that threads run on. The functions answer 0 or the system's error code.
#pragma once

#include "platform/thread.h"

namespace Kestrova::Thread {

using Platform::GroupAffinity;
using Platform::ProcessAffinity;
using Platform::ProcessorNumber;

using Platform::getThreadGroupAffinity;
using Platform::getThreadIdealProcessor;
using Platform::setThreadGroupAffinity;
using Platform::setThreadIdealProcessor;

/// The process has threads in several groups, so no single mask describes it.
inline constexpr int32_t kNoProcessAffinity = -1;

/// May also answer `kNoProcessAffinity`.
int32_t getProcessAffinity(Platform::SystemProcess* process, ProcessAffinity& affinity);

/// Where a thread asks to run.
struct Constraints {
    bool hasAffinity = false;
    GroupAffinity affinity{};
};

} // namespace Kestrova::Thread
