#include "platform/clock.h"

#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <thread>

namespace Kestrova::Platform {
namespace {

TEST(Clock, CounterRunsForwards) {
    ASSERT_GT(performanceFrequency(), 0);
    const int64_t before = performanceCounter();
    sleepMilliseconds(2);
    EXPECT_GT(performanceCounter(), before);
}

TEST(Clock, GrantsItsFinestTimerPeriod) {
    const uint32_t period = finestTimerPeriod();
    ASSERT_GT(period, 0u);
    ASSERT_TRUE(beginTimerPeriod(period));
    endTimerPeriod(period);
}

TEST(Clock, ASleepOfNoTimeLetsAnotherThreadOnItsProcessorRun) {
    GroupAffinity own;
    ASSERT_EQ(getThreadGroupAffinity(currentThread(), own), 0);
    const GroupAffinity one{own.group, std::bit_floor(own.mask)};

    // A thread that never waits, on the same one processor: between two readings of its count it runs
    // only when the reader gives way, or in the rare case that the system takes the processor from it.
    std::atomic<uint64_t> turns = 0;
    std::atomic<bool> done = false;
    std::thread spinner([&] {
        setThreadGroupAffinity(currentThread(), one);
        while (!done)
            turns.fetch_add(1, std::memory_order_relaxed);
    });
    while (turns == 0)
        sleepMilliseconds(1);
    ASSERT_EQ(setThreadGroupAffinity(currentThread(), one), 0);

    constexpr int kTries = 20;
    int ranBetween = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const uint64_t before = turns;
        sleepMilliseconds(0);
        ranBetween += turns != before;
    }
    done = true;
    spinner.join();
    setThreadGroupAffinity(currentThread(), own);
    EXPECT_GE(ranBetween, kTries / 2);
}

} // namespace
} // namespace Kestrova::Platform
