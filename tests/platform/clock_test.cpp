#include "platform/clock.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Kestrova::Platform
