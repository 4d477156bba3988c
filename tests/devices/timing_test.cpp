// Time stamps, the overload watch, and how long a stop waits.
#include "devices/clock.h"
#include "devices/device/time_stamps.h"
#include "devices/manager/overload_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Kestrova::Quarn {
namespace {

// A period settles a check when it is at most one millisecond off, or when the average of the
// periods so far is. For 6.7 ms and 3.5 ms against 5 ms, neither is close enough, but they average
// 5.1 ms. Periods that are far off stay out of the average: 7 ms and 3 ms would otherwise average
// 5 ms and settle at the second.
TEST(TimeStamps, SettleWhenThePeriodIsRightOrHasBeenOnAverage) {
    constexpr int64_t kMs = 1'000'000;
    const struct {
        const char* what;
        int64_t expectedNs;
        bool relaxed;
        std::vector<int64_t> periodsNs; ///< Only the last one settles.
    } cases[] = {
        {"a millisecond late", 5 * kMs, false, {6 * kMs}},
        {"a millisecond early", 5 * kMs, false, {4 * kMs}},
        {"late throughout", 5 * kMs, false, {6 * kMs + 1, 6 * kMs + 1, 5 * kMs}},
        {"jitter averages out", 5 * kMs, false, {6'700'000, 3'500'000}},
        {"wild periods are left out", 5 * kMs, false, {7 * kMs, 3 * kMs, 0, 6'500'000, 3'500'000}},
        {"10 ms are still strict", 10 * kMs, false, {11'050'000, 10 * kMs}},
        {"longer periods go by ratio", 20 * kMs, false, {22'200'000}},
        {"so does a relaxed driver", 5 * kMs, true, {5'900'000, 5'900'000, 5'500'000}},
        {"ratios average out, without a burst", 20 * kMs, false, {10 * kMs, 25 * kMs, 16 * kMs}},
    };
    for (const auto& [what, expectedNs, relaxed, periodsNs] : cases) {
        TimeStamps stamps;
        // Were that -1 taken for a real time, the first period would seem right to the nanosecond
        // or so, and the check below would pass too early.
        int64_t now = expectedNs; // One period after the -1 that stands for no stamp.
        stamps.push({now, 0});
        EXPECT_FALSE(stamps.checkPeriod(expectedNs, relaxed)) << what;
        // By reference, since the last period is told from the others by its address.
        for (const int64_t& period : periodsNs) {
            stamps.push({now += period, 0});
            EXPECT_EQ(stamps.checkPeriod(expectedNs, relaxed), &period == &periodsNs.back()) << what;
        }
    }
}

// Both stamps after the restart are chosen to settle if anything were left over. 11.5 ms is
// exactly 5 ms after the forgotten 6.5 ms, and the period of 3.5 ms that follows would average 5
// ms with the forgotten one of 6.5 ms.
TEST(TimeStamps, ForgetStampsAndAverageAtARestart) {
    TimeStamps stamps;
    const auto settlesAt = [&](int64_t timeNs) {
        stamps.push({timeNs, 256});
        return stamps.checkPeriod(5'000'000, false);
    };
    EXPECT_FALSE(settlesAt(0));
    EXPECT_FALSE(settlesAt(6'500'000));
    stamps.restart();
    EXPECT_EQ(stamps.latest().samplePosition, -1);
    EXPECT_FALSE(settlesAt(11'500'000));
    EXPECT_FALSE(settlesAt(15'000'000));
}

// With a period of 1000, an elapsed time reads as thousandths of it: 851 is 85.1 %.
constexpr int64_t kPeriodNs = 1000;

void measure(OverloadWatch& watch, int blocks, int64_t elapsedNs) {
    for (int block = 0; block < blocks; ++block)
        watch.measure(elapsedNs, kPeriodNs);
}

// A block that takes exactly its period is no overload, and a period of zero is not judged at all.
// Taking the overload clears it, so the second call answers false.
TEST(OverloadWatch, OnlyReportsWhenThereAreSeveralProcessors) {
    OverloadWatch watch(2);
    measure(watch, 20, kPeriodNs);
    watch.measure(kPeriodNs, 0);
    EXPECT_FALSE(watch.takeOverload());

    measure(watch, 20, kPeriodNs + 1);
    EXPECT_FALSE(watch.isProcessingDisabled());
    EXPECT_TRUE(watch.takeOverload());
    EXPECT_FALSE(watch.takeOverload());
}

// A block is long above 85 % of its period, so the one of 850 breaks the run, and nine more are
// not enough. None exceeds the full period, so no overload is reported either.
TEST(OverloadWatch, CutsOffASingleProcessorAfterTenLongBlocksInARow) {
    OverloadWatch watch(1);
    measure(watch, 9, 851);
    measure(watch, 1, 850);
    measure(watch, 9, 851);
    EXPECT_FALSE(watch.isStopRequested());
    EXPECT_FALSE(watch.takeOverload());

    watch.reset(); // A stop does not end the run.
    // The nine long blocks before the reset still count, which makes this one the tenth.
    measure(watch, 1, 2000);
    EXPECT_TRUE(watch.isStopRequested() && watch.isProcessingDisabled());

    // The cut-off itself ended the run: nine more long blocks stay below the limit.
    watch.reset();
    measure(watch, 9, 851);
    EXPECT_FALSE(watch.isStopRequested() || watch.isProcessingDisabled() || watch.takeOverload());
}

// Three periods of 480 frames at 48000 Hz last 30 ms, but 60 ms if each was measured at 20 ms.
// Fractions are dropped (10.67 becomes 10), and the result stays within 5 and 1000 ms. A rate of
// zero or NaN gives the lower limit, and a huge measured time must give the upper one instead of
// overflowing.
TEST(WaitBound, IsTheLongerOfTheNominalAndTheMeasuredWithinLimits) {
    const struct {
        int32_t periods, frames;
        double rate;
        int64_t measuredNs;
        int32_t milliseconds;
    } cases[] = {
        {3, 480, 48000, 0, 30},  {3, 480, 48000, 20'000'000, 60},
        {2, 256, 48000, 1, 10},  {3, 16, 48000, 0, 5},
        {3, 480, 0, 0, 5},       {3, 480, NAN, 0, 5},
        {3, 480, 1e-9, 0, 1000}, {3, 480, 48000, INT64_MAX, 1000},
    };
    for (const auto& [periods, frames, rate, measuredNs, milliseconds] : cases)
        EXPECT_EQ(waitBoundMs(periods, frames, rate, measuredNs), milliseconds) << frames << ' ' << rate;
}

} // namespace
} // namespace Kestrova::Quarn
