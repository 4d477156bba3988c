// The system's monotonic clocks. Any thread may call these; reading a clock never waits.
#pragma once

#include <cstdint>

namespace Kestrova::Platform {

/// Ticks per second of `performanceCounter`, or 0 when the system has no such counter.
int64_t performanceFrequency();
int64_t performanceCounter();

/// The coarse clock: milliseconds since the system started, wrapping after 49 days.
uint32_t millisecondTime();

/// A duration of 0 hands the rest of the thread's time slice to another thread that is ready to run, if
/// there is one, and returns at once otherwise.
void sleepMilliseconds(uint32_t duration);

/// The finest period, in milliseconds, that the system's timers can be asked for; 0 when unknown.
uint32_t finestTimerPeriod();
/// Asks that the system's timers fire at least every `period` milliseconds. False when refused.
bool beginTimerPeriod(uint32_t period);
/// Withdraws a request that `beginTimerPeriod` granted.
void endTimerPeriod(uint32_t period);

} // namespace Kestrova::Platform
