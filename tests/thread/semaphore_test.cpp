#include "thread/semaphore.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kestrova::Thread {
namespace {

TEST(Semaphore, CountsAndTimesOut) {
    Semaphore semaphore(1);
    EXPECT_EQ(semaphore.post(), 0);
    EXPECT_EQ(semaphore.wait(0), 0);
    EXPECT_EQ(semaphore.wait(0), 0);
    EXPECT_EQ(semaphore.wait(0), 258);
    EXPECT_EQ(semaphore.wait(1), 258);

    const std::jthread poster([&] { semaphore.post(); });
    EXPECT_EQ(semaphore.wait(INT32_MIN), 0);
}

TEST(Semaphore, ReportsTheSystemsErrors) {
    EXPECT_NE(Semaphore(0x7FFFFFFF).post(), 0);

    Semaphore neverMade(0x80000000);
    EXPECT_EQ(neverMade.wait(Semaphore::kForever), 6);
    EXPECT_EQ(neverMade.post(), 6);
}

TEST(SemaphoreImpl, KeepsItsMaximumAcrossAReset) {
    SemaphoreImpl semaphore(2, 2);
    semaphore.reset(0);
    EXPECT_EQ(semaphore.wait(0), Semaphore::kTimedOut);
    EXPECT_NE(semaphore.post(3), 0);
    EXPECT_EQ(semaphore.post(2), 0);
}

} // namespace
} // namespace Kestrova::Thread
