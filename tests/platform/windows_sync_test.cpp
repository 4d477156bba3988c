// The order of a sleeper's steps against a post, set by hand through the sleep that the semaphore and the
// event use on Windows.
#include "platform/sync.h"
#include "platform/windows/sync_sleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <windows.h>

namespace Kestrova::Platform {
namespace {

/// What the staged sleep does on the first sleeper's thread. Only that thread runs the steps.
struct Stage {
    std::atomic<DWORD> firstSleeper = 0;
    int sleepsOfFirst = 0;
    std::function<void()> post;
    std::function<void()> laterSleeper;
};

Stage* stage = nullptr;

/// The first sleeper's first sleep runs out, and the post comes just after it. Before that sleeper sleeps
/// again, a later sleeper arrives and takes the post's wake-up. Every other sleep is the system's.
SyncStatus stagedSleep(void* sleepers, uint32_t timeoutMs) {
    if (GetCurrentThreadId() != stage->firstSleeper)
        return sleepOnSystem(sleepers, timeoutMs);
    switch (++stage->sleepsOfFirst) {
    case 1: {
        const SyncStatus status = sleepOnSystem(sleepers, timeoutMs);
        stage->post();
        return status;
    }
    case 2: stage->laterSleeper(); break;
    default: break;
    }
    return sleepOnSystem(sleepers, timeoutMs);
}

// A wait that runs out as a post counts it through may see a later waiter take that post's wake-up. It
// must still end, as timed out, and not sleep until some later post. No timing gives that order for
// certain: a post while the first waiter sleeps on the system wakes that waiter itself, and the moment
// between its look at the word and its next sleep shows nowhere. So the sleep sets it.
TEST(SyncSleepers, ATimedWaitEndsAlsoWhenALaterSleeperTakesItsWakeUp) {
    // Tells a waiter that sleeps on from one that is slow: the first waiter ends a few milliseconds after
    // the later one. One that sleeps on fails the case when this runs out, and a rescue post frees it.
    constexpr uint32_t kBoundMs = 3'000;
    constexpr uint32_t kOwnTimeoutMs = 1;
    constexpr uint32_t kPatienceMs = 120'000;

    const auto rivals = [](const char* name, auto& gate, auto open) {
        Stage staged;
        SyncStatus later = kSyncTimedOut;
        staged.post = open;
        staged.laterSleeper = [&] { std::jthread([&] { later = gate.wait(kPatienceMs); }).join(); };
        stage = &staged;
        const SystemSleep former = replaceSystemSleep(stagedSleep);

        Semaphore ended(0);
        SyncStatus first = kSyncOk;
        std::jthread firstSleeper([&] {
            staged.firstSleeper = GetCurrentThreadId();
            first = gate.wait(kOwnTimeoutMs);
            ended.post();
        });
        const bool endedOnItsOwn = ended.wait(kBoundMs) == kSyncOk;
        if (!endedOnItsOwn)
            open();
        firstSleeper.join();
        replaceSystemSleep(former);

        EXPECT_TRUE(endedOnItsOwn) << name << ": the first wait slept on until another post";
        EXPECT_EQ(first, endedOnItsOwn ? kSyncTimedOut : kSyncOk) << name;
        EXPECT_GE(staged.sleepsOfFirst, 2) << name << ": the order was not staged";
        EXPECT_EQ(later, kSyncOk) << name;
        EXPECT_EQ(gate.wait(0), kSyncTimedOut) << name << ": a post was kept";
    };
    Semaphore semaphore(0);
    rivals("semaphore", semaphore, [&] { semaphore.post(); });
    Event event(Event::Reset::automatic);
    rivals("event", event, [&] { event.signal(); });
}

} // namespace
} // namespace Kestrova::Platform
