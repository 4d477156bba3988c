#include "thread/semaphore.h"
#include "thread/thread_loop.h"
#include "thread/watched_system.h"

#include <array>
#include <future>
#include <thread>

namespace Kestrova::Thread {
namespace {

using namespace std::chrono_literals;

/// The answer that makes a step throw instead.
constexpr int64_t kThrow = -99;

int64_t answerOrThrow(int64_t answer) {
    return answer != kThrow ? answer : throw std::range_error("broken");
}

/// A loop whose every step waits to be told its answer.
class SteppedLoop : public WatchedSystem {
protected:
    void makeLoop() {
        loop = createThreadLoop(
            {.name = "loop",
             .step =
                 [this] {
                     inStep.post();
                     answered.wait(Semaphore::kForever);
                     return answerOrThrow(stepAnswer);
                 },
             .err = {[this](const std::exception&) { return journal.note("caught"), handlerAnswer; }},
             .begin =
                 [this](std::any& context) {
                     journal.note("begin", ++std::any_cast<int&>(context));
                     return beginAnswer;
                 },
             .end =
                 [this](std::any&, int64_t status) {
                     journal.note("end", status);
                     answerOrThrow(endAnswer);
                 },
             .context = 0});
        journal.follow(*loop);
    }

    void SetUp() override { makeLoop(); }

    /// Starts the loop and waits until it is in its first step.
    void startStepping() {
        ASSERT_TRUE(loop->start());
        inStep.wait(Semaphore::kForever);
    }

    void answer(int64_t status) {
        stepAnswer = status;
        answered.post();
    }

    void answerLast(int64_t status) {
        answer(status);
        ASSERT_TRUE(loop->waitForState(ThreadState::idle, kNoTimeLimit));
    }

    Semaphore inStep{0};
    Semaphore answered{0};
    int64_t stepAnswer = 0;
    int64_t beginAnswer = 0;
    int64_t endAnswer = 0;
    int64_t handlerAnswer = IThread::ExceptionHandler::kCarryOn;
    std::unique_ptr<IThreadLoop> loop;
};

TEST_F(SteppedLoop, RunsUntilStoppedAndCanBeStartedAgain) {
    loop->addStateCallback(ThreadState::finished, [caller = std::this_thread::get_id()](int64_t) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
    });
    for (const std::string round : {"1", "2"}) {
        EXPECT_FALSE(loop->stop());
        startStepping();
        EXPECT_FALSE(loop->start());
        answer(0);
        inStep.wait(Semaphore::kForever);

        EXPECT_TRUE(loop->stop());
        EXPECT_TRUE(loop->waitForState(ThreadState::finished, 0));
        EXPECT_EQ(journal.take(), "triggered 0, running 0, begin " + round + ", finished 0");
        answerLast(0);
        EXPECT_EQ(journal.take(), "end 0, idle 0");
    }
}

TEST_F(SteppedLoop, IsStoppedAgainWhenBeginFails) {
    beginAnswer = 3;
    EXPECT_TRUE(loop->start());
    ASSERT_TRUE(loop->waitForState(ThreadState::idle, kNoTimeLimit));
    EXPECT_EQ(journal.take(), "triggered 0, running 0, begin 1, end 3, finished 3, idle 3");
    EXPECT_FALSE(loop->stop());

    // Nor does an exception from the end hook keep it from starting.
    endAnswer = kThrow;
    EXPECT_TRUE(loop->start());
    ASSERT_TRUE(loop->waitForState(ThreadState::idle, kNoTimeLimit));
    EXPECT_TRUE(loop->start());
}

TEST_F(SteppedLoop, EndsForGoodWhenAStepFails) {
    startStepping();
    answerLast(9);
    EXPECT_EQ(journal.take(), "triggered 0, running 0, begin 1, end 0, finished 9, idle 9");
    EXPECT_FALSE(loop->start());
    EXPECT_FALSE(loop->stop());
}

TEST_F(SteppedLoop, MustBeStoppedAfterAnExceptionAndThenStaysIdle) {
    startStepping();
    answerLast(kThrow);
    EXPECT_FALSE(loop->start());
    EXPECT_TRUE(loop->stop());
    EXPECT_TRUE(loop->waitForState(ThreadState::idle, 0));
    EXPECT_EQ(journal.take(), "triggered 0, running 0, begin 1, caught, finished 0, idle 0");

    startStepping();
    answerLast(1);
}

TEST_F(SteppedLoop, StartedAgainDuringItsLastStepWaitsForThatStep) {
    const struct {
        int64_t step;
        int64_t handler;
        bool restarts;
        const char* events;
    } cases[] = {
        {0, 0, true, "end 0, idle 0, triggered 0, running 0, begin 2"},
        {9, 0, false, "end 0, idle 9"},
        {kThrow, 0, true, "caught, idle 0, triggered 0, running 0, begin 2"},
        {kThrow, 5, false, "caught, idle 5"},
    };
    for (const auto& [step, handler, restarts, events] : cases) {
        SCOPED_TRACE(events);
        makeLoop();
        handlerAnswer = handler;
        startStepping();
        ASSERT_TRUE(loop->stop());
        journal.take();

        auto restart = std::async(std::launch::async, [&] { return loop->start(); });
        EXPECT_EQ(restart.wait_for(20ms), std::future_status::timeout);
        answer(step);
        ASSERT_EQ(restart.get(), restarts);
        if (restarts)
            inStep.wait(Semaphore::kForever);
        EXPECT_EQ(journal.take(), events);
        if (restarts)
            answerLast(1);
    }
}

TEST_F(SteppedLoop, KeepsTheWorkerFromGoingIdleWhileStopReportsFinished) {
    for (const int64_t lastAnswer : {int64_t{9}, kThrow}) {
        makeLoop();
        loop->addStateCallback(ThreadState::finished, [&](int64_t) {
            answer(lastAnswer);
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(journal.take(), "finished 0");
        });
        startStepping();
        journal.take();
        EXPECT_TRUE(loop->stop());
        ASSERT_TRUE(loop->waitForState(ThreadState::idle, kNoTimeLimit));
        EXPECT_EQ(journal.take(), lastAnswer == kThrow ? "caught, idle 0" : "end 0, idle 9");
    }
}

using FreeLoop = WatchedSystem;

TEST_F(FreeLoop, NeverEndsUnaskedAfterAStart) {
    Semaphore secondStep(0);
    int steps = 0;
    const auto loop = createThreadLoop(
        {.name = "loop",
         .step = [&] { return ++steps == 2 ? secondStep.post() : (std::this_thread::yield(), 0); },
         .begin = [&](std::any&) { return steps = 0; }});
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(loop->start());
        secondStep.wait(Semaphore::kForever);
        ASSERT_TRUE(loop->stop());
    }
}

TEST_F(FreeLoop, PassesThroughItsStatesInOrderHoweverItsCallersRace) {
    for (int round = 0; round < 150; ++round) {
        // Some loops never end by themselves, some fail and some throw, each after its own number of steps.
        const int64_t ending = std::array<int64_t, 3>{0, 9, kThrow}[round % 3];
        auto loop = createThreadLoop(
            {.name = "loop",
             .step =
                 [&, steps = 0]() mutable {
                     std::this_thread::yield();
                     return answerOrThrow(++steps % (1 + round % 7) == 0 ? ending : 0);
                 },
             .err = {[](const std::exception&) { return IThread::ExceptionHandler::kCarryOn; }}});

        // Unguarded, so that the thread sanitizer tells of callbacks that overlap.
        uint32_t changes = 0;
        for (uint32_t state = 0; state < 4; ++state)
            loop->addStateCallback(ThreadState{state},
                                   [&, state](int64_t) { EXPECT_EQ(++changes % 4, state); });

        std::atomic<uint32_t> starts = 0;
        const auto startAndStop = [&] {
            for (int count = 0; count < 5; ++count) {
                starts += loop->start();
                loop->stop();
            }
        };
        {
            const std::jthread rival(startAndStop);
            startAndStop();
        }
        loop.reset();
        ASSERT_EQ(changes, 4 * starts);
    }
}

} // namespace
} // namespace Kestrova::Thread
