/*
 * Drives FReadWriteLock in its slim and its emulated form, along with the per-thread tracking
 * behind the slim form's error reports. Tests play short scripts of lock and unlock steps, probe
 * the outcome from a second thread, and compare the error codes that a hook collected. The hook
 * and the list of codes are shared by the whole process, so the fixture resets both around each
 * test.
 */
#include "base/thread/read_write_lock.h"

#include "base/thread/worker.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace Kestrova::Base::Thread {
namespace {

using Codes = std::vector<int32_t>;

/// Collects what is reported, in place of aborting.
class ReadWriteLock : public testing::Test {
protected:
    ReadWriteLock() {
        reported.clear();
        setLockErrorHook([](int32_t code) { reported.push_back(code); });
    }
    ~ReadWriteLock() override { setLockErrorHook(nullptr); }

    static inline Codes reported;
};

/// How a slim lock is held, as a thread that does not hold it finds by trying.
std::string heldAs(FReadWriteLock& lock) {
    // The probe needs a thread of its own, because the holder may enter again and would learn
    // nothing. Exclusive is tried first: on a free lock a shared try would succeed too and answer
    // "shared". Reading the answer afterwards relies on onAnotherThread returning only when its
    // callback is done.
    std::string answer = "exclusive";
    onAnotherThread([&] {
        if (lock.tryLockExclusive()) {
            answer = "free";
            lock.unlockExclusive();
        } else if (lock.tryLockShared()) {
            answer = "shared";
            lock.unlockShared();
        }
    });
    return answer;
}

/// Lower case is shared and upper case exclusive: L locks, T tries and U unlocks. Answers a + for each
/// request that was granted and a - for each that was not.
std::string play(FReadWriteLock& lock, std::string_view script) {
    std::string answers;
    const auto note = [&](bool granted) { answers += granted ? '+' : '-'; };
    for (const char step : script) {
        // Characters without a case, such as blanks, do nothing and may group the steps.
        switch (step) {
        case 'l': note(lock.lockShared()); break;
        case 'L': note(lock.lockExclusive()); break;
        case 't': note(lock.tryLockShared()); break;
        case 'T': note(lock.tryLockExclusive()); break;
        case 'u': lock.unlockShared(); break;
        case 'U': lock.unlockExclusive(); break;
        }
    }
    return answers;
}

TEST_F(ReadWriteLock, SlimFormCountsHoldsAndCarriesOutNothingThatItRefuses) {
    // What an exclusive holder takes in shared mode counts as a further exclusive hold: T, l and t
    // make three, two u leave one, and a single U frees the lock. A refused upgrade is reported
    // for L but not for T, where failure is a normal answer.
    const struct {
        const char *script, *answers, *held, *cleanUp;
        Codes codes = {};
    } cases[] = {
        {"llu", "++", "shared", "u"},
        {"ttu", "++", "shared", "u"},
        {"LLTUU", "+++", "exclusive", "U"},
        {"Tltuu", "+++", "exclusive", "U"},
        {"lT", "+-", "shared", "u"},
        {"lL", "+-", "shared", "u", {kLockUpgradeRefused}},
        {"lU", "+", "shared", "u", {kLockMisused}},
        {"Lu", "+", "exclusive", "U", {kLockMisused}},
        {"luu", "+", "free", "", {kLockMisused}},
        {"uU", "", "free", "", {kLockMisused, kLockMisused}},
    };
    for (const auto& given : cases) {
        onAnotherThread([&] {
            SCOPED_TRACE(given.script);
            FReadWriteLock lock("lock", true);
            EXPECT_EQ(play(lock, given.script), given.answers);
            EXPECT_EQ(heldAs(lock), given.held);
            play(lock, given.cleanUp);
            EXPECT_EQ(heldAs(lock), "free");
        });
        // Empties the list as well, so that each script is judged by its own codes.
        EXPECT_EQ(std::exchange(reported, {}), given.codes) << given.script;
    }
}

TEST_F(ReadWriteLock, TracksSixteenLocksForAThreadAndTheOrderOfTheirRelease) {
    std::deque<FReadWriteLock> locks;
    // A deque grows without moving its locks. The seventeenth request, at i = 16, must be refused
    // and leave its lock free.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(locks.emplace_back("lock", true).lockShared(), i < 16);
    EXPECT_EQ(heldAs(locks[16]), "free");
    EXPECT_EQ(reported, Codes{kTooManyLocks});

    // The lock taken first is released first. That is reported as misuse but carried out, and it
    // makes room for locks[16]; the loop then releases in reverse order and adds no report.
    locks[0].unlockShared();
    EXPECT_EQ(heldAs(locks[0]), "free");
    EXPECT_TRUE(locks[16].lockShared());
    for (int i = 16; i > 0; --i)
        locks[i].unlockShared();
    EXPECT_EQ(reported, (Codes{kTooManyLocks, kLockMisused}));
}

TEST_F(ReadWriteLock, TrackingReportsAThreadThatEndsWhileItHoldsALock) {
    FLockTracking::setUp();
    onAnotherThread([] {
        // Tracking knows a lock by its address, so plain integers can stand in. One of the two is
        // left, out of order but with leave to do so; the other is still held when the thread ends
        // and causes the report.
        const int first = 0, second = 0;
        FLockTracking::enter(&first, LockMode::shared);
        FLockTracking::enter(&second, LockMode::shared);
        EXPECT_EQ(FLockTracking::leave(&first, LockMode::shared, FLockTracking::kAnyOrder), 0);
        EXPECT_EQ(reported, Codes{});
    });
    EXPECT_EQ(reported, Codes{kLockMisused});
}

TEST_F(ReadWriteLock, EmulatedFormIsRecursiveCannotBeTriedAndIgnoresUnlocksThatAreNotOwed) {
    FReadWriteLock lock("lock", false);
    // Both tries are refused, the unowed uU adds no answer, and the five nested requests are
    // granted. The second thread then gets the lock exclusively, which shows that no hold remains.
    EXPECT_EQ(play(lock, "tT uU lluu LLluUU"), "--+++++");
    onAnotherThread([&] { EXPECT_EQ(play(lock, "LU"), "+"); });
    EXPECT_EQ(reported, Codes{});
}

TEST_F(ReadWriteLock, BothFormsAdmitManyReadersOrOneWriter) {
    constexpr int kThreads = 4, kRounds = 500;
    for (const bool slim : {true, false}) {
        FReadWriteLock lock("lock", slim);
        lock.lockShared();
        // Would never return if one reader kept out another.
        onAnotherThread([&] { play(lock, "lu"); });
        lock.unlockShared();

        int before = 0, after = 0; // Equal outside a write.
        const auto work = [&] {
            for (int round = 0; round < kRounds; ++round) {
                lock.lockExclusive();
                const int next = ++before;
                // Widens the gap between the two writes, so that a reader or second writer let in
                // meanwhile would meet unequal values.
                FThread::sleep(0);
                after = next;
                lock.unlockExclusive();

                lock.lockShared();
                const int seen = after;
                FThread::sleep(0);
                EXPECT_EQ(before, seen);
                lock.unlockShared();
            }
        };
        std::deque<Worker> workers;
        for (int i = 0; i < kThreads; ++i)
            workers.emplace_back(work).start();
        // Destroying the workers has to wait for their work, since the total of 4 * 500 = 2000 is
        // read next.
        workers.clear();
        EXPECT_EQ(after, kThreads * kRounds) << slim;
    }
    EXPECT_EQ(reported, Codes{});
}

TEST(LockErrorHookDeathTest, AbortsByDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Replacing the default first shows that a null hook brings it back.
    setLockErrorHook([](int32_t) {});
    setLockErrorHook(nullptr);
    EXPECT_DEATH(reportLockError(kLockMisused), "");
}

} // namespace
} // namespace Kestrova::Base::Thread
