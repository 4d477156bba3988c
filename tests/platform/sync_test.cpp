#include "platform/sync.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Kestrova::Platform {
namespace {

/// A timed wait that only a fault lets run out.
constexpr uint32_t kPatienceMs = 120'000;

TEST(Semaphore, CountsUpToItsMaximum) {
    Semaphore semaphore(1, 3);
    int32_t previous = -1;
    EXPECT_EQ(semaphore.post(2, &previous), kSyncOk);
    EXPECT_EQ(previous, 1);
    for (const int32_t refused : {1, 0, -1, INT32_MAX})
        EXPECT_NE(semaphore.post(refused), kSyncOk) << refused;

    for (int count = 0; count < 3; ++count)
        EXPECT_EQ(semaphore.wait(0), kSyncOk);
    EXPECT_EQ(semaphore.wait(0), kSyncTimedOut);
    EXPECT_EQ(semaphore.wait(3), kSyncTimedOut);
}

TEST(Semaphore, OneThatCouldNotBeMadeFailsAtOnce) {
    for (const int32_t initialCount : {-1, 4}) {
        Semaphore semaphore(initialCount, 3);
        const SyncStatus status = semaphore.wait(kWaitForever);
        EXPECT_TRUE(status != kSyncOk && status != kSyncTimedOut) << status;
        EXPECT_NE(semaphore.post(), kSyncOk);
    }
}

TEST(Semaphore, HandsPlainDataToAndFroWithoutLosingAWakeUp) {
    constexpr int kRounds = 1000;
    Semaphore there(0), back(0);
    int baton = 0;
    const std::jthread partner([&] {
        for (int round = 0; round < kRounds && there.wait(kPatienceMs) == kSyncOk; ++round) {
            ++baton;
            back.post();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        baton = 2 * round;
        there.post();
        ASSERT_EQ(back.wait(kWaitForever), kSyncOk);
        ASSERT_EQ(baton, 2 * round + 1);
    }
}

/// Starts several threads that wait for `gate` without limit, then opens it once and joins them.
void expectAllPass(auto& gate, auto open) {
    constexpr int kWaiters = 4;
    Semaphore started(0);
    std::vector<std::jthread> waiters;
    for (int index = 0; index < kWaiters; ++index) {
        waiters.emplace_back([&] {
            started.post();
            EXPECT_EQ(gate.wait(kWaitForever), kSyncOk);
        });
        started.wait(kWaitForever);
    }
    open(kWaiters);
}

TEST(Semaphore, OnePostWakesAsManyAsItAdds) {
    Semaphore semaphore(0);
    expectAllPass(semaphore, [&](int waiters) { semaphore.post(waiters); });
    expectAllPass(semaphore, [&](int waiters) {
        while (waiters-- > 0)
            semaphore.post();
    });
    EXPECT_EQ(semaphore.wait(0), kSyncTimedOut);
}

TEST(Event, AManualOneLetsEveryonePassUntilItIsReset) {
    Event event(Event::Reset::manual, true);
    EXPECT_EQ(event.wait(0), kSyncOk);
    EXPECT_TRUE(event.reset());
    EXPECT_EQ(event.wait(3), kSyncTimedOut);

    expectAllPass(event, [&](int) {
        event.reset(); // It must not forget those who wait.
        event.signal();
    });
    EXPECT_EQ(event.wait(0), kSyncOk);
}

// A wait may run out just as a post comes for it. Then the post must let this wait or the next one
// through, and no other.
TEST(Sync, AWaitThatRunsOutAsItIsWokenNeitherLosesNorKeepsThePost) {
    constexpr int kRounds = 600;
    const auto pingPong = [](auto& gate, auto open) {
        std::atomic<int> opened = 0;
        Semaphore passed(0);
        const std::jthread waiter([&] {
            for (int round = 0; round < kRounds; ++round) {
                while (gate.wait(round % 3) != kSyncOk) {
                }
                EXPECT_LE(round, opened - 1) << "a wait passed that nothing had let through";
                passed.post();
            }
        });
        for (int round = 0; round < kRounds; ++round) {
            for (int spin = 0; spin < round % 5 * 50; ++spin) // Varies the moment of the post.
                std::this_thread::yield();
            ++opened;
            open();
            ASSERT_EQ(passed.wait(kPatienceMs), kSyncOk) << "the post of round " << round << " was lost";
        }
        EXPECT_EQ(gate.wait(5), kSyncTimedOut) << "a post was kept";
    };
    Semaphore semaphore(0);
    pingPong(semaphore, [&] { semaphore.post(); });
    Event event(Event::Reset::automatic);
    pingPong(event, [&] { event.signal(); });
}

// A wait that runs out as a post counts it through may see a second waiter take that post's wake-up. It
// must still end in time, and not sleep until some later post.
TEST(Sync, ATimedWaitEndsAlsoWhenAnotherWaiterTakesItsWakeUp) {
    constexpr int kRounds = 400;
    const auto rivals = [](auto& gate, auto open) {
        std::atomic<bool> over = false;
        std::atomic<int> taken = 0;
        std::array<std::atomic<int>, 2> endedWaits = {};
        const auto waiter = [&](std::atomic<int>& ended) {
            while (!over) {
                taken += gate.wait(1) == kSyncOk;
                ++ended;
            }
        };
        std::jthread first(waiter, std::ref(endedWaits[0]));
        std::jthread second(waiter, std::ref(endedWaits[1]));
        bool stuck = false;
        for (int round = 0; round < kRounds && !stuck; ++round) {
            open();
            while (taken <= round)
                std::this_thread::yield();
            // Each waiter must end two more waits, the second of which began after the post was taken.
            for (std::atomic<int>& ended : endedWaits) {
                const int before = ended;
                for (uint32_t ms = 0; ended < before + 2 && ms < kPatienceMs; ++ms)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                stuck = stuck || ended < before + 2;
            }
            EXPECT_FALSE(stuck) << "a timed wait slept on after round " << round;
        }
        over = true;
        open(); // Lets a waiter that sleeps on go.
        open();
    };
    Semaphore semaphore(0, 1 << 20);
    rivals(semaphore, [&] { semaphore.post(); });
    Event event(Event::Reset::automatic);
    rivals(event, [&] { event.signal(); });
}

TEST(Sync, AWokenThreadMayDestroyWhatWokeIt) {
    const auto race = [](auto gate, auto open) {
        const std::jthread opener(open, gate.get());
        ASSERT_EQ(gate->wait(kPatienceMs), kSyncOk);
        gate.reset();
    };
    for (int round = 0; round < 20; ++round) {
        race(std::make_unique<Semaphore>(0), [](Semaphore* semaphore) { semaphore->post(); });
        race(std::make_unique<Event>(Event::Reset::automatic), &Event::signal);
    }
}

} // namespace
} // namespace Kestrova::Platform
