#include "thread/priority.h"
#include "thread/thread_loop.h"
#include "thread/watched_system.h"

namespace Kestrova::Thread {
namespace {

class ThreadPriority : public WatchedSystem {
protected:
    IThread::Config config{.name = "worker", .callback = [] { return 0; }};
};

TEST_F(ThreadPriority, IsInForceBeforeAnythingElseRuns) {
    const CurrentPriority cases[] = {{Priority::idle, -15},       {Priority::lowest, -2},
                                     {Priority::belowNormal, -1}, {Priority::normal, 0},
                                     {Priority::aboveNormal, 1},  {Priority::highest, 2},
                                     {Priority::timeCritical, 15}};
    CurrentPriority seen{};
    config.initializer.preRun = [&](std::any&) { return seen = getCurrentThreadPriority(), 0; };
    for (const CurrentPriority& expected : cases) {
        createThread(expected.index, config);
        EXPECT_EQ(seen, expected) << expected.raw;
    }

    createThreadLoop(Priority::highest,
                     {.name = "loop", .step = config.callback, .initializer = config.initializer});
    EXPECT_EQ(seen.raw, 2);
}

TEST_F(ThreadPriority, ReadsALevelWithoutANameAsEight) {
    reportedPriority = 6;
    EXPECT_EQ(getCurrentThreadPriority(), (CurrentPriority{Priority{8}, 6}));
}

TEST_F(ThreadPriority, ReportsWhatItCannotDo) {
    const CurrentPriority before = getCurrentThreadPriority();
    for (const Priority index : {Priority::enum_end, kUnnamedPriority, Priority{-1}})
        EXPECT_EQ(thrownBy([&] { setCurrentThreadPriority(index); }),
                  "invalid_argument: cannot set priority with index >= Priority::enum_end");
    EXPECT_EQ(getCurrentThreadPriority(), before);

    refused = Call::getPriority;
    EXPECT_EQ(thrownBy(getCurrentThreadPriority), "system_error 5: could not query thread priority");

    refused = Call::setPriority;
    EXPECT_EQ(thrownBy([] { setCurrentThreadPriority(Priority::highest); }),
              "system_error 5: could not set thread priority");
    EXPECT_EQ(thrownBy([&] { createThread(Priority::highest, config); }),
              "exception: could not set thread priority");

    refused = Call::none;
    config.initializer.preRun = nullptr;
    EXPECT_EQ(thrownBy([&] { createThread(Priority::normal, config); }), describe(std::bad_function_call()));
}

} // namespace
} // namespace Kestrova::Thread
