/*
 * Judges whether the driver's callbacks have settled into a steady beat, from the two newest
 * stamps in a small ring. An interval close to the expected one passes at once. Any other feeds a
 * running average, unless it is wild, and passes when that average is close.
 */
#include "devices/device/time_stamps.h"

#include "devices/clock.h"

#include <cstdlib>

namespace Kestrova::Quarn {

void TimeStamps::push(TimeStamp stamp) {
    index = (index + 1) % kRingSize;
    ring[index] = stamp;
}

void TimeStamps::restart() {
    // The empty stamp fails the next check, so two real ones must follow a restart before any can
    // pass.
    push({});
    smoother = {};
}

bool TimeStamps::checkPeriod(int64_t expectedNs, bool relaxed) {
    constexpr int64_t kLongestStrictPeriodNs = 10'000'000;

    const int64_t now = latest().systemTimeNs;
    const int64_t before = ring[(index + kRingSize - 1) % kRingSize].systemTimeNs;
    // Equal times would make the ratio below divide by zero.
    if (now < 0 || before < 0 || now == before)
        return false;

    const auto elapsed = static_cast<double>(now - before);
    const auto expected = static_cast<double>(expectedNs);
    if (relaxed || expectedNs > kLongestStrictPeriodNs)
        return checkRatio(expected / elapsed);
    return checkDeviation(truncated(elapsed - expected));
}

// In both tests a wild value stays out of the average.

bool TimeStamps::checkRatio(double ratio) {
    constexpr double kWild = 2.0;
    const auto isClose = [](double value) { return value >= 0.9 && value <= 1.1; };
    // Ratios of 1.3 and then 0.8 average 1.05, so the second passes.
    return isClose(ratio) || (ratio < kWild && isClose(smoother.update(ratio)));
}

bool TimeStamps::checkDeviation(int64_t deviationNs) {
    constexpr int64_t kWildNs = 2'000'000;
    const auto isClose = [](int64_t value) { return std::abs(value) <= 1'000'000; };
    return isClose(deviationNs) || (std::abs(deviationNs) < kWildNs &&
                                    isClose(truncated(smoother.update(static_cast<double>(deviationNs)))));
}

double TimeStamps::Smoother::update(double sample) {
    value = initialized ? (1 - kAlpha) * value + kAlpha * sample : sample;
    initialized = true;
    return value;
}

} // namespace Kestrova::Quarn
