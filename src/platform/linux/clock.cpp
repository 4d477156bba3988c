#include "platform/clock.h"

#include <cerrno>
#include <chrono>

#include <sched.h>
#include <time.h>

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

// A sleep on a deadline is a cancellation point, as a sleep must be. Ending a thread there unwinds this
// frame without leaving it, and the address sanitizer would keep the marks around the deadline and report
// the next frame that is laid over them; so this function is not instrumented at all.
__attribute__((no_sanitize("address"))) void sleepMilliseconds(uint32_t duration) {
    if (duration == 0) {
        sched_yield();
        return;
    }
    constexpr long kMsPerSecond = 1'000;
    constexpr long kNanosecondsPerMs = 1'000'000;
    constexpr long kNanosecondsPerSecond = kMsPerSecond * kNanosecondsPerMs;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += duration / kMsPerSecond;
    deadline.tv_nsec += duration % kMsPerSecond * kNanosecondsPerMs;
    if (deadline.tv_nsec >= kNanosecondsPerSecond) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= kNanosecondsPerSecond;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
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
