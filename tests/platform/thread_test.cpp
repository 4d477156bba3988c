/*
 * Creates threads suspended, then changes, resumes or terminates them and checks what joining
 * reports. In the fixture, the thread records its own id, priority and affinity, and the tests
 * read the latter two only after the join, which orders those plain fields between the threads.
 * The last test instead terminates threads that are already waiting.
 */
#include "platform/thread.h"

#include "platform/clock.h"
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>

namespace Kestrova::Platform {
namespace {

/// A suspended thread that notes how it finds itself once it runs.
class SuspendedThread : public testing::Test {
protected:
    // The thread keeps a pointer to this fixture, so each test must run it to its end or terminate
    // and join it before the fixture goes.
    void SetUp() override { ASSERT_EQ(createSuspendedThread(observe, this, thread), 0); }

    void runToItsEnd() {
        uint32_t previousSuspendCount = 0;
        ASSERT_EQ(resumeThread(thread.get(), &previousSuspendCount), 0);
        // Creation counts as one suspension, so a single resume takes the count from 1 to 0 and
        // the thread runs.
        EXPECT_EQ(previousSuspendCount, 1u);
        ASSERT_TRUE(joinThread(thread.get()));
    }

    static uint32_t observe(void* fixture) {
        auto& self = *static_cast<SuspendedThread*>(fixture);
        self.id = getThreadId(currentThread());
        getThreadPriority(currentThread(), self.priority);
        getThreadGroupAffinity(currentThread(), self.affinity);
        return 0;
    }

    OwnedThread thread;
    // Zero means that the thread has not run. It is atomic because a test reads it while the
    // thread is not yet joined.
    std::atomic<uint32_t> id = 0;
    int32_t priority = 0;
    GroupAffinity affinity;
};

TEST_F(SuspendedThread, RunsOnlyOnceResumed) {
    EXPECT_FALSE(joinThread(thread.get(), 20));
    EXPECT_EQ(id, 0u);
    EXPECT_NE(openThread(getThreadId(thread.get())), nullptr);

    runToItsEnd();
    EXPECT_EQ(id, getThreadId(thread.get()));
    EXPECT_NE(id, getThreadId(currentThread()));
    EXPECT_TRUE(joinThread(thread.get(), 0));
}

TEST_F(SuspendedThread, CanBeEndedWithoutEverRunning) {
    terminateThread(thread.get());
    EXPECT_TRUE(joinThread(thread.get()));
    EXPECT_EQ(id, 0u);
}

TEST_F(SuspendedThread, StartsWithThePriorityAndAffinityItWasGiven) {
    GroupAffinity all;
    ASSERT_EQ(getThreadGroupAffinity(thread.get(), all), 0);
    // Keeps only the highest processor of the mask: 0b0110 becomes 0b0100.
    const GroupAffinity one{all.group, std::bit_floor(all.mask)};
    GroupAffinity previous;
    EXPECT_EQ(setThreadGroupAffinity(thread.get(), one, &previous), 0);
    // The refused call must leave `previous` as the successful one filled it, with the affinity
    // from before the first change.
    EXPECT_NE(setThreadGroupAffinity(thread.get(), {999, 1}, &previous), 0);
    EXPECT_EQ(previous, all);
    EXPECT_EQ(setThreadPriority(thread.get(), 2), 0);

    runToItsEnd();
    EXPECT_EQ(affinity, one);
    EXPECT_EQ(priority, 2);
}

TEST_F(SuspendedThread, CanBeBoundExactlyWhereTheProcessMayRun) {
    // The query and an actual binding must agree for each processor number, in group 0 and in the
    // far group 999 alike.
    for (const uint16_t group : {0, 999})
        for (uint8_t number = 0; number < kProcessorsPerGroup; ++number)
            EXPECT_EQ(processMayRunOn({group, number}),
                      setThreadGroupAffinity(thread.get(), {group, uint64_t{1} << number}) == 0)
                << group << ':' << int{number};
    EXPECT_FALSE(processMayRunOn({0, kProcessorsPerGroup}));
    runToItsEnd();
}

/// A thread that waits in a way of its kind, and notes whether it ever goes on.
struct Waiter {
    enum class Way { sleep, event };

    static uint32_t wait(void* waiter) {
        auto& self = *static_cast<Waiter*>(waiter);
        self.waiting = true;
        if (self.way == Way::sleep)
            for (;;)
                sleepMilliseconds(1000);
        self.proceed.wait(kWaitForever);
        // Set only if the thread gets past the event, so it shows that termination did not stop it
        // there.
        self.ranOn = true;
        return 0;
    }

    Way way;
    Event proceed{Event::Reset::manual};
    std::atomic<bool> waiting = false;
    std::atomic<bool> ranOn = false;
};

TEST(TerminatedThread, HasEndedOnlyOnceJoiningSaysSo) {
    for (const Waiter::Way way : {Waiter::Way::sleep, Waiter::Way::event}) {
        Waiter waiter{way};
        OwnedThread thread;
        ASSERT_EQ(createSuspendedThread(Waiter::wait, &waiter, thread), 0);
        ASSERT_EQ(resumeThread(thread.get()), 0);
        while (!waiter.waiting)
            sleepMilliseconds(1);

        terminateThread(thread.get());
        // Not expected to be true in both ways: a thread that waits for the event may still be
        // there after its termination. The answer is kept to be compared with `ranOn` below.
        const bool ended = joinThread(thread.get(), 100);
        if (way == Waiter::Way::sleep) {
            EXPECT_TRUE(joinThread(thread.get())) << "a sleep ends on both systems";
        }
        // Frees a thread that termination left waiting, so that the unlimited join returns before
        // `waiter`, which the thread uses, is destroyed.
        waiter.proceed.signal();
        EXPECT_TRUE(joinThread(thread.get()));
        // Either outcome alone is allowed; what must not happen is that joining reported the end
        // and the thread still went on.
        EXPECT_FALSE(ended && waiter.ranOn) << "it ran on after its end";
    }
}

} // namespace
} // namespace Kestrova::Platform
