// Where a semaphore or an automatic event puts a thread to sleep on the system. A test may replace that
// sleep to set a sleeper's steps against a post in an order that no timing gives for certain; nothing
// else replaces it.
#pragma once

#include "platform/sync.h"

namespace Kestrova::Platform {

/// Sleeps for at most `timeoutMs` on `sleepers`, the system semaphore of a semaphore or an event, and
/// answers as the system's wait does.
using SystemSleep = SyncStatus (*)(void* sleepers, uint32_t timeoutMs);

/// The system's own sleep.
SyncStatus sleepOnSystem(void* sleepers, uint32_t timeoutMs);

/// Lets every sleeper of every semaphore and automatic event sleep through `sleep` from now on, or
/// through the system's own when it is null, and answers the one before. Any thread may call it, but a
/// sleep under way ends as it began.
SystemSleep replaceSystemSleep(SystemSleep sleep);

} // namespace Kestrova::Platform
