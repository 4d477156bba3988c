/*
 * Reads the system's performance counter and millisecond clock, sleeps, and manages the timer
 * period, turning a failed query into 0.
 */
#include "platform/clock.h"

#include <windows.h>

#include <mmsystem.h>

namespace Kestrova::Platform {

int64_t performanceFrequency() {
    LARGE_INTEGER frequency;
    return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}

int64_t performanceCounter() {
    LARGE_INTEGER counter;
    return QueryPerformanceCounter(&counter) ? counter.QuadPart : 0;
}

// Wraps to 0 after 2^32 ms, about 49.7 days, so only unsigned differences stay right across the
// wrap.
uint32_t millisecondTime() {
    return timeGetTime();
}

void sleepMilliseconds(uint32_t duration) {
    Sleep(duration);
}

uint32_t finestTimerPeriod() {
    TIMECAPS capabilities;
    return timeGetDevCaps(&capabilities, sizeof capabilities) == TIMERR_NOERROR ? capabilities.wPeriodMin : 0;
}

bool beginTimerPeriod(uint32_t period) {
    return timeBeginPeriod(period) == TIMERR_NOERROR;
}

void endTimerPeriod(uint32_t period) {
    timeEndPeriod(period);
}

} // namespace Kestrova::Platform
