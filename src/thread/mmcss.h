// The calling thread's membership in a task of the multimedia class scheduler.
#pragma once

#include "platform/thread.h"

namespace Kestrova::Thread {

using MmcssHandle = Platform::MmcssRegistration*;

struct MmcssTask {
    const char* task;
    int32_t priority; ///< Within the task: 1 is high, 2 is critical.
};

/// Answers 0, or the system's error code; the thread is then no member and `handle` is null.
int32_t joinMmcss(const MmcssTask& task, MmcssHandle& handle);
/// True when a membership was ended. `handle` may be null.
bool leaveMmcss(MmcssHandle handle);

} // namespace Kestrova::Thread
