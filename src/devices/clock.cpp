#include "devices/clock.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Kestrova::Quarn {
namespace {

/// 0 until the system has told. Any thread may write it, and all write the same.
std::atomic<double> nanosecondsPerTick = 0;

/// What the system was asked for, in milliseconds. Written under the control lock.
uint32_t timerPeriod = 1;

} // namespace

int64_t nowNanoseconds() {
    if (nanosecondsPerTick == 0)
        if (const int64_t frequency = Platform::performanceFrequency(); frequency > 0)
            nanosecondsPerTick = kNanosecondsPerSecond / static_cast<double>(frequency);

    const int64_t now = truncated(static_cast<double>(Platform::performanceCounter()) * nanosecondsPerTick);
    return now != 0 ? now : int64_t{Platform::millisecondTime()} * 1'000'000;
}

void beginTimerResolution() {
    if (const uint32_t finest = Platform::finestTimerPeriod())
        timerPeriod = finest;
    Platform::beginTimerPeriod(timerPeriod);
}

void endTimerResolution() {
    Platform::endTimerPeriod(timerPeriod);
}

int64_t truncated(double value) {
    constexpr double kLimit = 0x1p62; // Two results can still be added.
    return std::isnan(value) ? 0 : static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

int32_t waitBoundMs(int32_t periods, int32_t frames, double rate, int64_t measuredPeriodNs) {
    constexpr double kShortestWaitMs = 5;
    const double nominal = periods * (secondsOf(frames, rate) * 1000);
    const double measured = periods * static_cast<double>(measuredPeriodNs) / kNanosecondsPerMillisecond;
    return static_cast<int32_t>(
        std::clamp<double>(std::max(nominal, measured), kShortestWaitMs, kLongestWaitMs));
}

} // namespace Kestrova::Quarn
