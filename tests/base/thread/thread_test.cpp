/*
 * Exercises threads from start to end: joining, killing, exceptions, registration, priority,
 * processor affinity and the listing of new threads. Most tests hold a thread at a known point
 * with an event, act on it from outside, and ask the Platform layer what really happened. Priority
 * class, exception filter and registry belong to the whole process, so tests that depend on them
 * set or restore them.
 */
#include "base/thread/thread.h"

#include "base/counted.h"
#include "base/thread/process_priority.h"
#include "base/thread/thread_local_slot.h"
#include "base/thread/thread_snapshot.h"
#include "base/thread/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

namespace Kestrova::Base::Thread {
namespace {

using Platform::GroupAffinity;
using Platform::PriorityClass;

/// A thread that does nothing until it goes, and shows what the system knows of it.
class IdleThread final : public FThread {
public:
    IdleThread() : FThread("Idle", false) {}
    // The thread waits on a member of this class, so it has to be gone before the members are
    // destroyed. Joining a thread that never started succeeds at once.
    ~IdleThread() override {
        leave.signal();
        join(kForever);
    }

    uint32_t run() override { return leave.wait(FEvent::kForever); }

    int32_t level() const {
        int32_t current = 0;
        EXPECT_EQ(Platform::getThreadPriority(handle.get(), current), 0);
        return current;
    }

    GroupAffinity affinity() const {
        GroupAffinity current;
        EXPECT_EQ(Platform::getThreadGroupAffinity(handle.get(), current), 0);
        return current;
    }

    /// Wine knows no preferred processors, and refuses to set one.
    bool mayPrefer(Platform::ProcessorNumber processor) const {
        return Platform::setThreadIdealProcessor(handle.get(), processor) == 0;
    }

private:
    FEvent leave;
};

TEST(FThread, JoinEndsWhenTheThreadHasEnded) {
    FEvent proceed;
    int runs = 0;
    Worker worker([&] {
        proceed.wait(FEvent::kForever);
        EXPECT_TRUE(worker.isCurrentThread());
        ++runs;
    });
    // Without a thread to wait for, join succeeds immediately.
    EXPECT_TRUE(worker.join(0)) << "never started";

    // The second round shows that a worker can start again after it has ended. Each signal lets
    // one wait pass, so the new run stops at the event as the first did.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(worker.start(), 1u);
        EXPECT_FALSE(worker.isCurrentThread());
        EXPECT_FALSE(worker.join(1));
        proceed.signal();
        EXPECT_TRUE(worker.join(FThread::kForever));
        EXPECT_EQ(runs, round);
    }
}

TEST(FThread, KillEndsAThreadThatWouldNotEnd) {
    std::atomic<uint32_t> id = 0;
    Worker worker([&] {
        id = Platform::getThreadId(Platform::currentThread());
        while (true)
            FThread::sleep(1000);
    });
    worker.start();
    // Kill must hit the thread inside its loop, and the id is also needed to look for it in the
    // system's list.
    while (id == 0)
        FThread::sleep(1);

    worker.kill();
    EXPECT_TRUE(worker.join(0));
    // The system may list a thread a little longer than it runs, but not for ever.
    for (uint32_t ids[256]; std::count(ids, ids + Platform::listThreads(ids), id) > 0;)
        FThread::sleep(1);
}

TEST(FThread, KillAnswersWhetherTheThreadHasEnded) {
    // Windows ends a thread in an event of the library, and Linux does not.
    FEvent proceed;
    std::atomic<bool> waiting = false;
    std::atomic<bool> ranOn = false;
    Worker worker([&] {
        waiting = true;
        proceed.wait(FEvent::kForever);
        ranOn = true;
    });
    worker.start();
    while (!waiting)
        FThread::sleep(1);

    const bool ended = worker.kill();
    // Kill may fail here, but its answer has to agree with whether the thread is still running.
    EXPECT_EQ(worker.join(0), ended);
    // Lets a surviving thread finish, so the last join cannot hang. A thread reported as ended
    // must not get past the event and set ranOn.
    proceed.signal();
    EXPECT_TRUE(worker.join(FThread::kForever));
    EXPECT_FALSE(ended && ranOn) << "it ran on after its end";
}

TEST(FThread, CleansUpAfterAnExceptionThatTheFilterHandles) {
    // Saved because the filter is shared by all threads and the replacement refers to a local
    // variable of this test.
    const auto defaultFilter = FThread::exceptionFilter;
    EXPECT_EQ(defaultFilter(nullptr), Platform::FilterDecision::continueSearch);
    void* seen = nullptr;
    FThread::exceptionFilter = [&](void* information) {
        seen = information;
        return Platform::FilterDecision::handle;
    };

    const auto slot = FThreadLocalSlot::create();
    const auto object = makeOwned<Counted>();
    onAnotherThread([&] {
        slot->set(object.get());
        // Leaves the slot filled. The count of 1 below shows that the thread's cleanup ran
        // although its function did not return normally.
        throw std::runtime_error("out of run");
    });
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(referencesTo(object), 1u);
    FThread::exceptionFilter = defaultFilter;
}

TEST(FThread, IsKnownToTheRegistryWhileItExists) {
    struct Registry final : IThreadRegistry {
        void registerThread(FThreadBase* thread) override { log += std::string("+") + thread->getName(); }
        void unregisterThread(FThreadBase* thread) override { log += std::string("-") + thread->getName(); }
        std::string log;
    } registry;

    FThread::setRegistry(&registry);
    {
        const IdleThread thread;
        // The thread was never started: registration follows the life of the object, and its name
        // has to be readable during both calls.
        EXPECT_EQ(registry.log, "+Idle");
    }
    // Has to come before the local registry goes out of scope.
    FThread::setRegistry(nullptr);
    EXPECT_EQ(registry.log, "+Idle-Idle");
}

TEST(FThread, ChoosesItsLevelByThePriorityClassOfTheProcess) {
    // Six priority indices map to system levels according to the process class. Normal offers 2
    // but not -2, so index 1 means -1 there and -2 in the other classes. The normal row comes last
    // and leaves the process in that class.
    const struct {
        bool (*setClass)(bool);
        bool argument;
        PriorityClass expectedClass;
        std::vector<int32_t> levels;
    } cases[] = {
        {setProcessHighPriority, true, PriorityClass::high, {-15, -2, -1, 0, 1, 15}},
        {setProcessAboveNormalPriority, true, PriorityClass::aboveNormal, {-15, -2, -1, 0, 1, 15}},
        {setProcessAboveNormalPriority, false, PriorityClass::belowNormal, {-15, -2, -1, 0, 1, 15}},
        {setProcessHighPriority, false, PriorityClass::normal, {-15, -1, 0, 1, 2, 15}},
    };
    IdleThread thread;
    thread.start();
    for (const auto& [setClass, argument, expectedClass, levels] : cases) {
        EXPECT_TRUE(setClass(argument));
        EXPECT_EQ(Platform::getPriorityClass(), expectedClass);
        for (int32_t index = 0; index < std::ssize(levels); ++index) {
            EXPECT_TRUE(thread.setPriority(index));
            EXPECT_EQ(thread.level(), levels[index]) << index;
        }
    }
    EXPECT_TRUE(enableProcessPriorityBoost(true));
}

TEST(FThread, StartsWithTheLastPriorityThatItAccepted) {
    // Level 2 for index 4 holds in the normal class; in the others it would be 1.
    ASSERT_TRUE(setProcessHighPriority(false));
    IdleThread thread;
    EXPECT_TRUE(thread.setPriority(4));
    // Both neighbours of the range 0 to 5 are refused and must not replace the 4 that was stored
    // before the start.
    EXPECT_FALSE(thread.setPriority(-1));
    EXPECT_FALSE(thread.setPriority(6));
    thread.start();
    EXPECT_EQ(thread.level(), 2);
}

TEST(FThread, MovesBetweenProcessorsAndBackToWhereItCameFrom) {
    IdleThread thread;
    // Before the start there is no thread to move, so both ways of asking report failure.
    EXPECT_FALSE(thread.applyAffinity());
    EXPECT_NE(thread.setAffinity({}), 0u);

    thread.start();
    const GroupAffinity home = thread.affinity();
    // Lowest and highest processor that the thread may use: a mask of binary 0110 gives 1 and 2.
    // On a single processor both are the same.
    const auto first = static_cast<uint8_t>(std::countr_zero(home.mask));
    const auto last = static_cast<uint8_t>(std::bit_width(home.mask) - 1);
    // Processors are numbered in groups of 64, so bit 3 of group 1 is processor 67.
    const int64_t groupStart = home.group * 64;
    // Where the system refuses a preferred processor, each step reports failure, yet its mask must
    // still take effect.
    const bool completes = thread.mayPrefer({home.group, first});

    // The order matters: prefer and restore each follow a step that narrowed the mask, so they
    // have to bring back the full home mask and not keep the last one.
    const struct {
        AffinityRequest request;
        uint64_t mask;
    } steps[] = {
        {{AffinityMode::only, groupStart + first}, uint64_t{1} << first},
        {{AffinityMode::only, groupStart + last}, uint64_t{1} << last},
        {{AffinityMode::prefer, groupStart + first}, home.mask},
        {{AffinityMode::only, groupStart + last}, uint64_t{1} << last},
        {{AffinityMode::restore}, home.mask},
    };
    for (const auto& [request, mask] : steps) {
        thread.requestAffinity(request);
        EXPECT_EQ(thread.applyAffinity(), completes);
        EXPECT_EQ(thread.affinity(), (GroupAffinity{home.group, mask}));
    }
    // Repeats the steps through the direct call, which answers 0 for success, where applyAffinity
    // answers true.
    for (const auto& [request, mask] : steps) {
        EXPECT_EQ(thread.setAffinity(request) == 0, completes);
        EXPECT_EQ(thread.affinity(), (GroupAffinity{home.group, mask}));
    }
}

TEST(FThread, ReportsAnAffinityThatCannotBeHad) {
    IdleThread thread;
    thread.start();
    const GroupAffinity home = thread.affinity();
    // A group number of 65536 becomes 0 when cut to 16 bits, and the request would then pass as
    // processor 0. The last request has a mode outside the known ones.
    const AffinityRequest requests[] = {{AffinityMode::only, -1},
                                        {AffinityMode::only, 15 * 64},
                                        {AffinityMode::prefer, 15 * 64},
                                        {AffinityMode::only, 65536 * 64},
                                        {AffinityMode{3}, 0}};
    for (const AffinityRequest& request : requests) {
        thread.requestAffinity(request);
        EXPECT_FALSE(thread.applyAffinity()) << request.processor;
        EXPECT_NE(thread.setAffinity(request), 0u) << request.processor;
        // A refused request must leave the thread where it was.
        EXPECT_EQ(thread.affinity(), home);
    }
}

TEST(FThreadSnapshot, CollectsUpTo32ThreadsStartedSinceItWasTaken) {
    // Exists before the snapshot is taken, so it must not count as new.
    const ParkedThread earlier;
    FThreadSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    snapshot.collectNew();
    EXPECT_TRUE(snapshot.getNew().empty());

    // Eight more than a snapshot can list, so the surplus has to be dropped without failing.
    const std::vector<ParkedThread> later(40);
    snapshot.collectNew();
    EXPECT_EQ(snapshot.getNew().size(), 32u);
    EXPECT_EQ(std::ranges::count(snapshot.getNew(), Platform::getThreadId(Platform::currentThread())), 0);

    // Index 31 is the last valid one. Setting a priority through the handle shows that it was
    // opened with enough rights for that.
    const Platform::OwnedThread opened = snapshot.openNew(31);
    ASSERT_TRUE(opened);
    EXPECT_EQ(Platform::setThreadPriority(opened.get(), 1), 0);
    EXPECT_FALSE(snapshot.openNew(-1));
    EXPECT_FALSE(snapshot.openNew(32));
}

} // namespace
} // namespace Kestrova::Base::Thread
