/*
 * Checks the basic synchronization types: a recursive lock with its guards, a counting semaphore,
 * an event that releases one wait, and atomic operations on plain variables. Waits of 0 or a few
 * milliseconds probe a state without blocking, while endless waits are paired with a second thread
 * that ends them.
 */
#include "base/thread/atomic.h"
#include "base/thread/event.h"
#include "base/thread/lock.h"
#include "base/thread/semaphore.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace Kestrova {
namespace {

bool anotherThreadCanTake(FLock& lock) {
    // A second thread is needed because the holder could enter again. A guard that succeeds
    // unlocks at the end of the statement.
    return std::async(std::launch::async, [&] { return static_cast<bool>(ScopedTryLock(lock)); }).get();
}

TEST(Lock, KeepsOthersOutUntilItsHolderHasLeftAsOftenAsItEntered) {
    FLock lock;
    {
        const ScopedLock outer(lock);
        {
            const ScopedLock again(lock);
            const ScopedTryLock tried(lock);
            EXPECT_TRUE(tried);
        }
        EXPECT_FALSE(anotherThreadCanTake(lock));
        EXPECT_FALSE(anotherThreadCanTake(lock)) << "a guard that failed has unlocked";
    }
    EXPECT_TRUE(anotherThreadCanTake(lock));
}

TEST(Semaphore, ReportsWhetherACountWasTakenOrAdded) {
    FSemaphore semaphore(1);
    // The count of 1 would pass INT32_MAX, so nothing is added and exactly one wait succeeds
    // afterwards.
    EXPECT_FALSE(semaphore.post(INT32_MAX));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
    // A semaphore with an invalid initial count fails at once, even when asked to wait for ever.
    EXPECT_FALSE(FSemaphore(-1).wait(-1));

    const std::jthread poster([&] { EXPECT_TRUE(semaphore.post(1)); });
    EXPECT_TRUE(semaphore.wait(-5));
}

TEST(Event, LetsOneWaitPassHoweverOftenItWasSignalled) {
    FEvent event;
    EXPECT_FALSE(event.wait(0));
    EXPECT_TRUE(event.signal() && event.signal());
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(2));

    EXPECT_TRUE(event.signal() && event.reset());
    EXPECT_FALSE(event.wait(0));

    const std::jthread signaller([&] { event.signal(); });
    EXPECT_TRUE(event.wait(FEvent::kForever));
}

TEST(Atomics, AnswerTheNewOrThePreviousValue) {
    int32_t value = 5;
    // The value runs 5, 4, 2, 3: atomicAdd answers the new value, the fetch forms the old one. The
    // exchange expecting 2 therefore fails, and the one expecting 3 stores 9.
    EXPECT_EQ(atomicAdd(value, -1), 4);
    EXPECT_EQ(atomicFetchAdd(&value, -2), 4);
    EXPECT_EQ(atomicFetchIncrement(&value), 2);
    EXPECT_FALSE(atomicCompareExchange32(&value, 2, 7));
    EXPECT_TRUE(atomicCompareExchange32(&value, 3, 9));
    EXPECT_EQ(value, 9);

    void* pointer = nullptr;
    EXPECT_FALSE(atomicCompareExchangePointer(&pointer, &value, &pointer));
    EXPECT_TRUE(atomicCompareExchangePointer(&pointer, nullptr, &value));
    EXPECT_EQ(pointer, &value);
}

} // namespace
} // namespace Kestrova
