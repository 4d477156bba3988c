#include "platform/clock.h"

#include <chrono>
#include <climits>

#include <poll.h>

namespace Kestrova::Platform {

int64_t performanceFrequency() {
    return std::nano::den;
}

int64_t performanceCounter() {
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint32_t millisecondTime() {
    return static_cast<uint32_t>(performanceCounter() / 1'000'000);
}

// A wait with nothing to watch is a cancellation point, as a sleep must be. The loop keeps no variable in
// memory: the address sanitizer leaves the frames that ending a thread unwinds marked as they were, and
// reports the next frame that is laid over such marks.
void sleepMilliseconds(uint32_t duration) {
    constexpr int64_t kNanosecondsPerMs = 1'000'000;
    const int64_t end = performanceCounter() + duration * kNanosecondsPerMs;
    for (int64_t left = duration; left > 0;
         left = (end - performanceCounter() + kNanosecondsPerMs - 1) / kNanosecondsPerMs)
        poll(nullptr, 0, static_cast<int>(left < INT_MAX ? left : INT_MAX));
}

// The timers of Linux are always finer than a millisecond, so there is nothing to ask for.

uint32_t finestTimerPeriod() {
    return 1;
}

bool beginTimerPeriod(uint32_t) {
    return true;
}

void endTimerPeriod(uint32_t) {}

} // namespace Kestrova::Platform
