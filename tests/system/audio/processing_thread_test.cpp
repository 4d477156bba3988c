// The thread that runs the client, and the watch on how long it takes.
#include "system/audio/audio_path.h"
#include "system/audio/scheduling.h"

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Kestrova::Quarn {
namespace {

using namespace std::chrono_literals;
using Standin::Message;
using Messages = std::vector<Message>;

/// Gives the process its processors back.
struct ProcessingThread : testing::Test {
    ~ProcessingThread() override { confineProcess(allowed); }

    const uint64_t allowed = processProcessors();
    const uint64_t lastProcessor = std::bit_floor(allowed);
};

TEST_F(ProcessingThread, HasItsNameAndPriorityAndTheFirstProcessorIfTheProcessMayRunThere) {
    for (const uint64_t processors : {allowed, (allowed & ~uint64_t{1}) | lastProcessor, lastProcessor}) {
        ASSERT_TRUE(confineProcess(processors));
        AudioPath path(Mode::direct);
        ThreadFacts facts;
        path.onBlock = [&](const ClientBlock&) { facts = currentThreadFacts(); };
        path.openAndStart();
        EXPECT_EQ(path.play(3), "_/=");

        EXPECT_EQ(facts.name, "QUARN");
        EXPECT_TRUE(facts.hasTopPriority);
        EXPECT_EQ(facts.processors, processors & 1 ? 1 : processors);
    }
}

constexpr int kExitFromHook = 7;

[[noreturn]] void throwFromTheCallback() {
    static Rig* dying = nullptr;
    const auto hook = [](void* information) -> int64_t {
        std::fprintf(stderr, "hook on %s %s information\n", currentThreadFacts().name.c_str(),
                     information ? "with" : "without");
        std::fflush(stderr);
        dying->machine.~Machine();
        std::_Exit(kExitFromHook);
    };
    Rig rig({.threadHook = hook});
    dying = &rig;
    rig.onProcess = [](const ClientBlock&) { throw std::runtime_error("from the client"); };
    rig.openAndStart();
    rig.steps(2);
    std::abort();
}

TEST(ProcessingThreadDeathTest, ShowsTheHookAnExceptionThatLeavesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(throwFromTheCallback(), testing::ExitedWithCode(kExitFromHook),
                "hook on QUARN with information");
}

// Overloads. A block that sleeps is sure to be too long, and only an enormous allowance makes sure that
// one is not.

/// A driver that leaves the timing of its direct blocks to the manager.
struct TimedPath : AudioPath {
    explicit TimedPath(Mode mode = Mode::direct, bool reportsOverloads = false) : AudioPath(mode) {
        driver->configure([&](auto& settings) { settings.reportsOverloads = reportsOverloads; });
        onBlock = [](const ClientBlock&) { std::this_thread::sleep_for(8ms); };
        open();
    }

    void restart(uint32_t internalOutputFrames = 0) {
        manager->stop(true);
        driver->configure([&](auto& settings) { settings.internalBuffers = {0, internalOutputFrames}; });
        ASSERT_EQ(manager->start(), kResultOk);
        play(1);
        tick();
        takeMessages();
    }

    Messages messagesAfter(int blocks) {
        play(blocks);
        tick(2);
        return takeMessages();
    }
};

constexpr uint32_t kAnHour = 48000 * 3600;

TEST_F(ProcessingThread, ReportsADirectBlockThatOutlastsItsPeriodAndTheDriversOwnBuffer) {
    TimedPath path;
    path.restart();
    EXPECT_EQ(path.messagesAfter(3), Messages{{kOverloadDetected}});
    path.restart(kAnHour);
    EXPECT_EQ(path.messagesAfter(3), Messages{});
}

TEST_F(ProcessingThread, LeavesOverloadsToTheFifosOrToADriverThatReportsThem) {
    for (const auto& [mode, reportsOverloads] : {std::pair(Mode::fifo, false), {Mode::direct, true}}) {
        TimedPath path(mode, reportsOverloads);
        path.restart();
        EXPECT_EQ(path.messagesAfter(3), Messages{});
    }
}

TEST_F(ProcessingThread, StopsAfterTenLongBlocksInARowOnASingleProcessor) {
    ASSERT_TRUE(confineProcess(lastProcessor));
    TimedPath path;
    path.restart();
    EXPECT_EQ(path.messagesAfter(9), Messages{{kOverloadDetected}});
    path.restart(kAnHour);
    EXPECT_EQ(path.messagesAfter(1), Messages{});

    path.restart();
    EXPECT_EQ(path.play(13), "/=========___");
    EXPECT_TRUE(path.manager->isRunning());
    EXPECT_EQ(path.messagesAfter(0), (Messages{{kQuarnStopped, {{kReason, u"processingOverloads"}}}}));
    EXPECT_FALSE(path.manager->isRunning());
    EXPECT_FALSE(path.driver->isRunning());

    path.restart();
    EXPECT_EQ(path.play(3), "/==");
}

TEST_F(ProcessingThread, IsNeverCutOffWithASecondProcessor) {
    if (std::has_single_bit(allowed))
        GTEST_SKIP() << "this machine has no second processor";
    TimedPath path;
    path.restart();
    EXPECT_EQ(path.play(12), "/===========");
    EXPECT_EQ(path.messagesAfter(0), Messages{{kOverloadDetected}});
}

} // namespace
} // namespace Kestrova::Quarn
