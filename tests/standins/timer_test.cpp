/*
 * Checks that listeners may be added and removed while the timer is calling them. One test does so
 * from inside a tick driven by hand, the other from a second thread while the timer runs by
 * itself.
 */
#include "standins/timer.h"

#include "standins/object.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

namespace Standin {
namespace {

struct Listener final : Uncounted<ITimerListener> {
    explicit Listener(std::function<void()> work) : work(std::move(work)) {}
    void onTimer() override { work(); }

    std::function<void()> work;
};

TEST(Timer, ListenersComeAndGoFromInsideATick) {
    Timer timer;
    std::string calls;
    Listener removed([&] { calls += "removed "; });
    Listener kept([&] { calls += "kept "; });
    Listener added([&] { calls += "added "; });
    Listener first([&] {
        calls += "first ";
        timer.remove(&first);
        timer.remove(&removed);
        timer.add(&added);
    });
    for (Listener* listener : {&first, &removed, &kept})
        timer.add(listener);

    timer.tick(2);
    // In the first tick `first` takes out itself and `removed`, so only `kept` follows. `added`
    // has to wait for the second tick, which calls `kept` and then `added`.
    EXPECT_EQ(calls, "first kept kept added ");
    EXPECT_EQ(timer.listenerCount(), 2);
}

TEST(Timer, RemovalWaitsOnlyForTheListenerThatAnotherThreadIsIn) {
    std::promise<void> entered;
    std::promise<void> otherRemoved;
    std::atomic<bool> left = false;
    Timer timer;
    Listener other([] { ADD_FAILURE() << "called after its removal"; });
    Listener slow([&] {
        entered.set_value();
        // Holds the tick here until `other` has been removed, so that removal must return while
        // this listener is still being called.
        otherRemoved.get_future().wait();
        // The count reaches 0 once the removal of `slow` has begun. That removal may return only
        // after `left` is set.
        while (timer.listenerCount() > 0)
            std::this_thread::yield();
        // Time for a removal that does not wait to get ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = true;
    });
    timer.add(&slow);
    timer.add(&other);
    timer.start();

    entered.get_future().wait();
    timer.remove(&other);
    otherRemoved.set_value();
    timer.remove(&slow);
    EXPECT_TRUE(left);
    timer.stop();
}

} // namespace
} // namespace Standin
