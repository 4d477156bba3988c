// Threads here may be real-time ones, so none of them spins: every step ends its loop or sleeps.
#include "thread/audio_thread_factory.h"
#include "thread/watched_system.h"

#include <bit>

namespace Kestrova::Thread {
namespace {

class AudioThread : public WatchedSystem {
protected:
    AudioThread() {
        config.callback = [this] { return journal.note("run at", getCurrentThreadPriority().raw), 0; };
        config.err.handleException = [this](const std::exception& exception) {
            journal.note(describe(exception));
            return IThread::ExceptionHandler::kCarryOn;
        };
    }

    static void runOnce(IThread& thread) {
        ASSERT_TRUE(thread.trigger());
        ASSERT_TRUE(thread.waitForState(ThreadState::idle, kNoTimeLimit));
    }

    const GroupAffinity everywhere = currentAffinity();
    const GroupAffinity oneProcessor{everywhere.group, std::bit_floor(everywhere.mask)};
    Constraints constraints{true, oneProcessor};
    AudioThreadFactory::Configuration config{.name = "audio",
                                             .constraintsFactory = [this] { return constraints; }};
};

TEST_F(AudioThread, HasItsPriorityAndIsInMmcssForLifeIfAdmitted) {
    const struct {
        AudioPriority priority;
        Call refuse;
        const char* events;
    } cases[] = {
        {AudioPriority::critical, Call::none, "join Pro Audio, rank 2, run at 15, leave"},
        {AudioPriority::high, Call::none, "join Pro Audio, rank 1, run at 15, leave"},
        {AudioPriority::normal, Call::none, "run at 2"},
        {AudioPriority::critical, Call::registerTask, "join Pro Audio, run at 15"},
        {AudioPriority::critical, Call::setTaskPriority, "join Pro Audio, rank 2, leave, run at 15"},
    };
    for (const auto& [priority, refuse, events] : cases) {
        config.priority = priority;
        refused = refuse;
        AudioThreadFactory::create(config)->trigger();
        EXPECT_EQ(journal.take(), events);
    }
}

TEST_F(AudioThread, AsksForItsAffinityAtEveryRunAndPutsItBack) {
    GroupAffinity during;
    GroupAffinity after;
    config.callback = [&] { return during = currentAffinity(), 42; };
    const auto thread = AudioThreadFactory::create(config);
    thread->addStateCallback(ThreadState::finished, [&](int64_t result) {
        after = currentAffinity();
        journal.note("result", result);
    });

    runOnce(*thread);
    EXPECT_EQ(during, oneProcessor);
    EXPECT_EQ(after, everywhere);

    // Nothing of the first run is left that would make the second touch the affinity.
    constraints.hasAffinity = false;
    refused = Call::setAffinity;
    runOnce(*thread);
    EXPECT_EQ(during, everywhere);
    EXPECT_EQ(journal.take(), "result 42, result 42");
}

TEST_F(AudioThread, HandsARefusedAffinityToItsHandler) {
    config.callback = [this] { return journal.note("run"), refused = Call::setAffinity, 0; };
    const auto thread = AudioThreadFactory::create(config);

    runOnce(*thread);
    EXPECT_EQ(journal.take(), "run, system_error 5: could not restore thread affinity");
    runOnce(*thread);
    EXPECT_EQ(journal.take(), "system_error 5: could not set thread affinity");

    refused = Call::none;
    constraints.affinity.group = 999;
    runOnce(*thread);
    EXPECT_TRUE(journal.take().ends_with(": could not set thread affinity"));
}

TEST_F(AudioThread, RunsWithoutAllocating) {
    config.priority = AudioPriority::critical;
    config.callback = [] { return 0; };
    const auto thread = AudioThreadFactory::create(config);
    const int64_t before = allocationCount();
    for (int run = 0; run < 10; ++run)
        runOnce(*thread);
    EXPECT_EQ(allocationCount(), before);
}

TEST_F(AudioThread, AsALoopKeepsOneAffinityFromStartToEnd) {
    config.priority = AudioPriority::high;
    config.constraintsFactory = [this] { return journal.note("asked"), constraints; };
    config.callback = [this, steps = 0]() mutable {
        EXPECT_EQ(currentAffinity(), oneProcessor);
        journal.note("step at", getCurrentThreadPriority().raw);
        return ++steps == 2;
    };
    auto loop = AudioThreadFactory::createLoop(config);
    loop->addStateCallback(ThreadState::finished, [&](int64_t) { EXPECT_EQ(currentAffinity(), everywhere); });
    EXPECT_TRUE(loop->start());
    loop.reset();
    EXPECT_EQ(journal.take(), "join Pro Audio, rank 1, asked, step at 15, step at 15, leave");
}

TEST_F(AudioThread, IsNotMadeWithoutACallbackOrAKnownPriority) {
    config.callback = nullptr;
    EXPECT_EQ(thrownBy([&] { AudioThreadFactory::create(config); }), "invalid_argument: callback is empty");
    EXPECT_EQ(thrownBy([&] { AudioThreadFactory::createLoop(config); }),
              "invalid_argument: callback is empty");
    config.priority = AudioPriority{3};
    EXPECT_EQ(thrownBy([&] { AudioThreadFactory::create(config); }),
              "invalid_argument: unknown audio priority");
}

TEST_F(AudioThread, HasNoHookAtNormalPriority) {
    const ThreadHook hook = [](void*) { return 0; };
    EXPECT_FALSE(AudioThreadPlatformPolicy::createThreadInitializer(AudioPriority::normal, hook).threadHook);
}

using AudioThreadDeathTest = AudioThread;

TEST_F(AudioThreadDeathTest, ReachesItsHookByDefaultWhenTheAffinityIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    config.priority = AudioPriority::critical;
    config.err = {};
    config.threadHook = [](void*) -> int { std::_Exit(kExpectedExit); };
    refused = Call::setAffinity;
    EXPECT_EXIT(AudioThreadFactory::create(config)->trigger(), testing::ExitedWithCode(kExpectedExit), "");
}

using ProcessMasks = WatchedSystem;

TEST_F(ProcessMasks, AreReadUnlessTheProcessSpansGroups) {
    ProcessAffinity affinity;
    EXPECT_EQ(getProcessAffinity(Platform::currentProcess(), affinity), 0);
    EXPECT_EQ(affinity.processMask, currentAffinity().mask);
    EXPECT_EQ(affinity.processMask & ~affinity.systemMask, 0u);

    reportedProcessAffinity = ProcessAffinity{0, 0};
    EXPECT_EQ(getProcessAffinity(Platform::currentProcess(), affinity), -1);
}

} // namespace
} // namespace Kestrova::Thread
