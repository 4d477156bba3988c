#include "thread/semaphore.h"
#include "thread/watched_system.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace Kestrova::Thread {
namespace {

using namespace std::chrono_literals;
using Config = IThread::Config;

class TriggeredThread : public WatchedSystem {
protected:
    /// A thread whose `preRun` and `postRun` write in the journal.
    Config config(Callback callback = [] { return 0; }) {
        const auto preRun = [this](std::any& context) {
            journal.note("preRun", std::any_cast<int&>(context)++);
            return 0;
        };
        const auto postRun = [this](std::any& context) {
            journal.note("postRun", std::any_cast<int>(context));
        };
        return {.name = "worker", .callback = std::move(callback), .initializer = {preRun, postRun, 1}};
    }
};

TEST_F(TriggeredThread, RunsOncePerTriggerAndReportsEveryState) {
    const auto caller = std::this_thread::get_id();
    auto thread = createThread(config([result = 10]() mutable { return ++result; }));
    EXPECT_EQ(journal.take(), "preRun 1");
    EXPECT_TRUE(thread->waitForState(ThreadState::idle, 0));
    EXPECT_FALSE(thread->waitForState(ThreadState::running, 0));
    EXPECT_THROW(thread->waitForState(ThreadState{4}, 0), std::out_of_range);

    journal.follow(*thread);
    thread->addStateCallback(ThreadState::triggered,
                             [&](int64_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
    thread->addStateCallback(ThreadState::idle, [&](int64_t) {
        journal.note(std::this_thread::get_id() == caller ? "on the caller" : "on the worker");
    });

    ASSERT_TRUE(thread->trigger());
    ASSERT_TRUE(thread->waitForState(ThreadState::idle, 0x80000000));
    EXPECT_EQ(journal.take(), "triggered 0, running 0, finished 11, idle 11, on the worker");

    ASSERT_TRUE(thread->trigger());
    thread.reset();
    EXPECT_EQ(journal.take(), "triggered 11, running 11, finished 12, idle 12, on the worker, postRun 2");
}

TEST_F(TriggeredThread, MakesItsCallersWaitForTheRunInProgress) {
    const std::function<void(IThread*)> calls[] = {
        [](IThread* thread) { EXPECT_TRUE(thread->trigger()); },
        [](IThread* thread) { thread->addStateCallback(ThreadState::idle, [](int64_t) {}); },
    };
    for (const auto& call : calls) {
        Semaphore mayReturn(0);
        const auto thread = createThread(config([&] { return mayReturn.wait(Semaphore::kForever); }));
        ASSERT_TRUE(thread->trigger());
        ASSERT_TRUE(thread->waitForState(ThreadState::running, kNoTimeLimit));
        EXPECT_FALSE(thread->waitForState(ThreadState::idle, 1));

        const auto caller = std::async(std::launch::async, call, thread.get());
        EXPECT_EQ(caller.wait_for(20ms), std::future_status::timeout);
        mayReturn.post();
        mayReturn.post();
    }
}

TEST_F(TriggeredThread, NamesTheFirstThingThatAConfigurationLacks) {
    // From the last check to the first, each fault added to those before it.
    const struct {
        void (*spoil)(Config&);
        std::string text;
    } cases[] = {
        {[](Config& c) { c.initializer.postRun = nullptr; }, "initializer.postRun is empty"},
        {[](Config& c) { c.initializer.preRun = nullptr; }, "initializer.preRun is empty"},
        {[](Config& c) { c.err.handleException = nullptr; }, "err.handleException is empty"},
        {[](Config& c) { c.callback = nullptr; }, "callback is empty"},
        {[](Config& c) { c.name = ""; }, "name is empty"},
    };
    Config spoilt = config();
    for (const auto& [spoil, text] : cases) {
        spoil(spoilt);
        EXPECT_EQ(thrownBy([&] { createThread(spoilt); }), "invalid_argument: " + text);
    }
}

TEST_F(TriggeredThread, LeavesNothingBehindWhenCreationFails) {
    const auto keep = [](Config&) {};
    const struct {
        Call refuse;
        void (*spoil)(Config&);
        const char* thrown;
        const char* events;
    } cases[] = {
        {Call::create, keep, "system_error 5: could not create thread", ""},
        {Call::resume, keep, "system_error 5: could not resume thread", ""},
        {Call::none, [](Config& c) { c.initializer.preRun = [](std::any&) { return 7; }; },
         "runtime_error: preRun () exited with status 7", ""},
        {Call::none,
         [](Config& c) {
             c.initializer.preRun = [](std::any&) -> int { throw std::range_error("no room"); };
         },
         "exception: no room", ""},
        {Call::none, [](Config& c) { c.name = "a\xFFz"; }, "range_error: bad conversion",
         "preRun 1, postRun 2"},
        {Call::none, [](Config& c) { c.name = "a\xC3"; }, "range_error: bad conversion",
         "preRun 1, postRun 2"},
    };
    for (const auto& [refuse, spoil, thrown, events] : cases) {
        refused = refuse;
        Config spoilt = config();
        spoil(spoilt);
        EXPECT_EQ(thrownBy([&] { createThread(spoilt); }), thrown);
        EXPECT_EQ(journal.take(), events) << thrown;
        EXPECT_EQ(openHandles, 0) << thrown;
    }
}

TEST_F(TriggeredThread, CarriesOnOrEndsAsTheExceptionHandlerAnswers) {
    const struct {
        int64_t answer;
        bool runsAgain;
        const char* events;
    } cases[] = {
        {0, true,
         "preRun 1, triggered 0, running 0, range_error: late, finished 0, idle 0, "
         "triggered 0, running 0, range_error: late, finished 0, idle 0, postRun 2"},
        {5, false, "preRun 1, triggered 0, running 0, range_error: late, finished 5, idle 5, postRun 2"},
    };
    for (const auto& expected : cases) {
        Config throwing = config([]() -> int { throw std::range_error("late"); });
        throwing.err.handleException = [&](const std::exception& exception) {
            journal.note(describe(exception));
            return expected.answer;
        };
        throwing.initializer.threadHook = [&](void*) { return journal.note("hook"), 0; };

        auto thread = createThread(throwing);
        journal.follow(*thread);
        EXPECT_TRUE(thread->trigger());
        EXPECT_EQ(thread->trigger(), expected.runsAgain);
        thread.reset();
        EXPECT_EQ(journal.take(), expected.events);
    }
}

TEST_F(TriggeredThread, StaysUsableWhenACallbackOfTriggeredThrows) {
    int runs = 0;
    auto thread = createThread(config([&] { return ++runs; }));
    thread->addStateCallback(ThreadState::triggered, [first = true](int64_t) mutable {
        if (std::exchange(first, false))
            throw std::range_error("not now");
    });
    EXPECT_THROW(thread->trigger(), std::range_error);
    EXPECT_TRUE(thread->waitForState(ThreadState::idle, 0));
    EXPECT_TRUE(thread->trigger());
    thread.reset();
    EXPECT_EQ(runs, 1);
}

TEST_F(TriggeredThread, LosesNoRunWhenItsCallersRace) {
    constexpr int kCallers = 3;
    constexpr int kTriggersEach = 5;
    for (int round = 0; round < 40; ++round) {
        int runs = 0;
        auto thread = createThread(config([&] { return ++runs; }));
        {
            std::vector<std::jthread> callers;
            for (int caller = 0; caller < kCallers; ++caller)
                callers.emplace_back([&] {
                    createThread(config())->trigger();
                    for (uint32_t count = 0; count < kTriggersEach; ++count) {
                        thread->trigger();
                        thread->waitForState(ThreadState{count % 4}, 0);
                        thread->addStateCallback(ThreadState{count % 4}, [](int64_t) {});
                    }
                });
        }
        thread.reset();
        ASSERT_EQ(runs, kCallers * kTriggersEach);
    }
}

class TriggeredThreadDeathTest : public TriggeredThread {
protected:
    /// Lets an exception leave a thread, and writes what happens up to the end of the process.
    void throwOut(Callback callback) {
        static Journal& events = journal;
        std::set_terminate([] {
            try {
                throw;
            } catch (const std::exception& exception) {
                events.note(describe(exception));
            } catch (int thrown) {
                events.note("int", thrown);
            }
            std::fprintf(stderr, "[%s]", events.take().c_str());
            std::fflush(stderr);
            std::_Exit(kExpectedExit);
        });

        Semaphore mayGoOn(0);
        Config throwing = config(std::move(callback));
        throwing.initializer.threadHook = [&](void* information) {
            mayGoOn.wait(Semaphore::kForever);
            journal.note(information ? "hook" : "hook without information");
            return 1;
        };
        const auto thread = createThread(throwing);
        journal.follow(*thread);
        thread->trigger();
        journal.note(thread->trigger() ? "accepted" : "refused");
        mayGoOn.post();
    }
};

TEST_F(TriggeredThreadDeathTest, ShowsTheHookAnExceptionThatLeavesItAndPassesItOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(throwOut([]() -> int { throw std::range_error("late"); }),
                testing::ExitedWithCode(kExpectedExit),
                "preRun 1, triggered 0, running 0, finished -1, idle -1, refused, hook, exception: late");
    EXPECT_EXIT(throwOut([]() -> int { throw 42; }), testing::ExitedWithCode(kExpectedExit),
                "preRun 1, triggered 0, running 0, refused, hook, int 42");
}

} // namespace
} // namespace Kestrova::Thread
