#include "platform/clock.h"

#include <chrono>
#include <thread>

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

void sleepMilliseconds(uint32_t duration) {
    std::this_thread::sleep_for(std::chrono::milliseconds(duration));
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
