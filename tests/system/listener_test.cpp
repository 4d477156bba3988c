// How the timer, the host's threads and a listener that calls back get along.
#include "system/control_support.h"

#include <thread>

namespace Kestrova::Quarn {
namespace {

using Ticks = ControlTest;

// Events pile up while a host's call is inside the driver. Ticks in that time must tell the
// listener nothing, while blocks and the queries made from them carry on.
TEST_F(Ticks, DoNothingDuringAHostsCallWhileBlocksAndTheirQueriesGoOn) {
    run();
    rig.onProcess = [&](const ClientBlock&) {
        EXPECT_EQ(manager.getDevice(manager.getDeviceCount() - 1), rig.device.get());
        EXPECT_TRUE(manager.isSampleRateSupported(48000) && rig.device->getName());
        EXPECT_FALSE(rig.input(0)->isMonitorCapable() || manager.canMonitor(rig.input(0), rig.output(0)));
    };
    driver.send(OksaMessage::overload);
    driver.configure([](auto& settings) { settings.sampleRate = 96000; });
    rig.host.timer().advance(2000);

    onNext(rig, Call::controlPanel, [&] {
        // The ticking thread is joined inside the driver's call, so a tick that waited for the
        // host's call to end would hang the test here.
        std::thread([&] {
            rig.tick();
            rig.steps(3);
        }).join();
    });
    rig.device->showControlPanel();
    EXPECT_GT(rig.blockCount, 0);
    EXPECT_EQ(rig.takeMessages(), Messages{});
    // The first tick after the call makes up for what was held back. The rate comes first,
    // although the overload was sent before it.
    EXPECT_EQ(afterTick(), (Messages{{"sampleRateChanged"}, withIndex("overloadDetected")}));
}

// Each event is provoked once from outside and once more inside its own message. Two messages must
// come: a library that cleared its pending mark after the message instead of before would lose the
// second.
TEST_F(Ticks, LoseNoEventThatComesDuringItsOwnMessage) {
    const auto changeLatency = [&] {
        // Counting up gives a new latency at each call. A fixed value would be no change the
        // second time, and so no reason for a message.
        driver.configure([](auto& settings) { ++settings.extraInputLatency; });
        driver.send(OksaMessage::latenciesChanged);
    };
    const auto dropInput = [&] {
        driver.stall(1);
        rig.steps(10);
    };
    const std::pair<const char*, std::function<void()>> events[] = {
        {"latencyChanged", changeLatency},
        {"dropoutDetected", dropInput},
        {"overloadDetected", [&] { driver.send(OksaMessage::overload); }},
        {"resyncRequested", [&] { driver.send(OksaMessage::resyncRequest); }},
    };
    driver.configure([](auto& settings) { settings.switching.direct = false; });
    run();
    rig.steps(5);
    for (const auto& event : events) {
        // Delivers what the round before left over, so that it is not counted for this event.
        rig.tick();
        int heard = 0;
        rig.onMessage = [&](const Standin::Message& message) {
            // The count rises only for the awaited message, and the event is repeated at the first
            // one only. Repeating it at each would go on for as long as there are ticks.
            if (message.id == event.first && ++heard == 1)
                event.second();
        };
        event.second();
        rig.tick(3);
        // The listener refers to this round's count, so it must go before the round ends.
        rig.onMessage = nullptr;
        EXPECT_EQ(heard, 2) << event.first;
    }
}

// A tick comes while the host's thread is inside getLatencies and cannot deal with the change
// then. It must keep the event for a later tick instead of dropping it.
TEST_F(Ticks, AskAgainForLatenciesThatAnotherThreadWasReading) {
    run();
    driver.configure([](auto& settings) { settings.extraOutputLatency = 10; });
    driver.send(OksaMessage::latenciesChanged);
    onNext(rig, Call::getLatencies, [&] { std::thread([&] { rig.tick(); }).join(); });
    int64_t input = 0;
    int64_t output = 0;
    EXPECT_EQ(rig.device->getDriverLatencies(&input, &output), kResultOk);
    // The 266 contains the extra 10 set above: the interrupted call already read the new value,
    // and the message is still owed.
    EXPECT_EQ(output, 266);

    EXPECT_EQ(rig.takeMessages(), Messages{});
    EXPECT_EQ(afterTick(), Messages{withIndex("latencyChanged")});
}

// Each thing that a listener may do, inside each message

enum class Outcome { running, stopped, removed };

// One way to bring about one message. The name becomes the suffix of the test's name, and the
// outcome is the state expected afterwards.
struct Occasion {
    const char* name;
    const char* message;
    Outcome outcome; ///< When the listener does nothing.
    // A plain function pointer, so an entry can be a lambda without captures or an instance of one
    // of the templates below, which carry their argument in their type.
    void (*provoke)(Rig&);
};

template <OksaMessage selector>
void driverSends(Rig& rig) {
    rig.driver->send(selector);
    rig.tick();
}

void resetAfter(Rig& rig, const std::function<void(Standin::LoopbackSettings&)>& change) {
    rig.driver->configure(change);
    driverSends<OksaMessage::resetRequest>(rig);
}

// The refusal stays in force after this returns. The listener lifts it in provokeAnd before it
// acts.
template <Call refused>
void resetWithout(Rig& rig) {
    fail(rig, {refused});
    driverSends<OksaMessage::resetRequest>(rig);
}

template <int rate>
void driverChangesRate(Rig& rig) {
    rig.driver->changeSampleRate(rate);
    rig.tick();
}

void insistOnAnotherRate(Rig& rig) {
    // The inner assignment yields 96000, which also becomes the one supported rate, so the library
    // cannot put the driver back to its former rate.
    rig.driver->configure([](auto& settings) { settings.sampleRates = {settings.sampleRate = 96000}; });
}

void applyAnActivation(Rig& rig) {
    rig.input(0)->setActive(false);
    rig.manager->applyPortActivations();
}

const Occasion kOccasions[] = {
    {"BlockSizeOfAStart", "blockSizeChanged", Outcome::running,
     [](Rig& rig) {
         // The alignment changes while the manager is stopped, so the message arrives inside
         // start(), with that call still on the stack.
         rig.manager->stop(true);
         rig.manager->setBufferAlignment(64);
         rig.manager->start();
     }},
    {"BlockSizeOfARestart", "blockSizeChanged", Outcome::running,
     [](Rig& rig) { resetAfter(rig, [](auto& settings) { settings.bufferSize = 128; }); }},
    {"RateOfTheDriver", "sampleRateChanged", Outcome::running, driverChangesRate<96000>},
    {"RateOfTheWatch", "sampleRateChanged", Outcome::running,
     [](Rig& rig) {
         insistOnAnotherRate(rig);
         rig.host.timer().advance(2000);
         rig.tick();
     }},
    {"RateOfAReset", "sampleRateChanged", Outcome::running,
     [](Rig& rig) { resetAfter(rig, [](auto& settings) { settings.sampleRate = 96000; }); }},
    {"RateOfAResume", "sampleRateChanged", Outcome::running,
     [](Rig& rig) {
         // Suspending lets go of the driver. The new rate is thus found when resuming loads it
         // again, and the message arrives inside setSuspended(false).
         rig.manager->setSuspended(true);
         insistOnAnotherRate(rig);
         rig.manager->setSuspended(false);
     }},
    {"RateOfAnActivation", "sampleRateChanged", Outcome::running,
     [](Rig& rig) {
         insistOnAnotherRate(rig);
         applyAnActivation(rig);
     }},
    {"RejectedRate", "sampleRateChangeRejected", Outcome::running, driverChangesRate<1000>},
    {"Reset", "deviceWasReset", Outcome::running, driverSends<OksaMessage::resetRequest>},
    {"ResetOfAStart", "deviceWasReset", Outcome::running,
     [](Rig& rig) {
         rig.manager->stop(true);
         requestReset(rig);
         rig.manager->start();
     }},
    {"FailedRestart", "deviceRestartFailed", Outcome::stopped, resetWithout<Call::start>},
    {"Removal", "deviceWasRemoved", Outcome::removed, resetWithout<Call::init>},
    {"ResyncOfTheDriver", "resyncRequested", Outcome::running,
     [](Rig& rig) {
         rig.driver->send(OksaMessage::overload); // Leaves the tick more to do.
         driverSends<OksaMessage::resyncRequest>(rig);
     }},
    {"ResyncOfAnActivation", "resyncRequested", Outcome::running, applyAnActivation},
    {"Latency", "latencyChanged", Outcome::running,
     [](Rig& rig) {
         rig.driver->configure([](auto& settings) { settings.extraInputLatency = 1; });
         driverSends<OksaMessage::latenciesChanged>(rig);
     }},
    {"Overload", "overloadDetected", Outcome::running, driverSends<OksaMessage::overload>},
};

/// The driver runs by itself here, so that any stop can drain. Only the library holds the device.
class ListenerInside : public testing::TestWithParam<Occasion>, Standin::Uncounted<IProcessCallback> {
protected:
    ListenerInside() {
        rig.driver->configure([](auto& settings) { settings.stepped = false; });
        manager.setProcessCallback(this);
        rig.openAndStart();
    }

    // Provokes the occasion's message and runs the action inside the first one, then gives the
    // library time to finish. What the action did must hold even though the provoking call was
    // still under way.
    void provokeAnd(const std::function<void()>& action) {
        bool acted = false;
        rig.onMessage = [&](const Standin::Message& message) {
            // The exchange is reached only for the right message and lets the first one through,
            // so an action that causes the same message again does not run within itself.
            if (message.id != GetParam().message || std::exchange(acted, true))
                return;
            fail(rig, {});
            // Gives up the test's own reference, so the action may well end the device whose
            // message is being delivered.
            rig.device.reset();
            action();
        };
        GetParam().provoke(rig);
        rig.tick(12);
        // The listener refers to locals of this method and must not outlive the call.
        rig.onMessage = nullptr;
        EXPECT_TRUE(acted);
    }

    // Checks the manager and the driver against one outcome. An occasion that removed the device
    // overrides the caller's: after "Removal" even a start leaves no device, so 0 is expected and
    // nothing runs.
    void expect(Outcome outcome) {
        if (GetParam().outcome == Outcome::removed)
            outcome = Outcome::removed;
        EXPECT_EQ(manager.getDeviceCount(), outcome == Outcome::removed ? 0 : 1);
        EXPECT_EQ(rig.driver->liveDrivers(), manager.getDeviceCount());
        EXPECT_EQ(rig.driver->isRunning(), outcome == Outcome::running);
        // Being fatal, this skips the wait for blocks below when the manager is not in the
        // expected state.
        ASSERT_EQ(manager.isRunning(), outcome == Outcome::running);
        // Starting again from 0 makes sure that a block arrives from now on, not one counted
        // before the action.
        if (blocks = 0; outcome == Outcome::running)
            eventually([this] { return blocks > 0; });
    }

    void expectNothingLeft() {
        EXPECT_EQ(rig.driver->liveDrivers(), 0);
        EXPECT_EQ(rig.host.timer().listenerCount(), 0);
        EXPECT_EQ(rig.host.liveObjects(), 0);
    }

    void process(int64_t, int64_t, IProcessingList*) override { ++blocks; }
    void TearDown() override { rig.shutDown(); }

    // Atomic, as the driver's blocks count it while the test reads it. Declared before the rig, it
    // is also destroyed after it.
    std::atomic<int> blocks = 0;
    Rig rig;
    // Not to be used once rig.manager is reset, which is why expectNothingLeft goes through the
    // rig alone.
    IDeviceManager& manager = *rig.manager;
};

TEST_P(ListenerInside, MayStop) {
    provokeAnd([&] { EXPECT_EQ(manager.stop(false), kResultOk); });
    expect(Outcome::stopped);
    manager.start();
    expect(Outcome::running);
}

TEST_P(ListenerInside, MayStart) {
    provokeAnd([&] { manager.start(); });
    expect(Outcome::running);
}

TEST_P(ListenerInside, MayClose) {
    provokeAnd([&] { manager.closeDevice(manager.getDevice(0)); });
    expect(Outcome::removed);
}

// A reset inside the message changes nothing about how the occasion ends: after "FailedRestart"
// the device stays stopped.
TEST_P(ListenerInside, MayReset) {
    provokeAnd([&] { manager.resetDevice(manager.getDevice(0)); });
    expect(GetParam().outcome);
}

// While suspended, the device count and the driver count are both 0, as after a removal. Resuming
// brings back a running device, even where the occasion had left it stopped.
TEST_P(ListenerInside, MaySuspend) {
    provokeAnd([&] { EXPECT_EQ(manager.setSuspended(true), kResultOk); });
    expect(Outcome::removed);
    manager.setSuspended(false);
    expect(Outcome::running);
}

TEST_P(ListenerInside, MayTerminate) {
    provokeAnd([&] { EXPECT_EQ(manager.terminate(), kResultOk); });
    expect(Outcome::removed);
    expectNothingLeft();
}

TEST_P(ListenerInside, MayReleaseTheManager) {
    provokeAnd([&] { rig.manager.reset(); });
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Messages, ListenerInside, testing::ValuesIn(kOccasions),
                         [](const auto& occasion) { return occasion.param.name; });

using CalledOffStart = ControlTest;

// A listener that stops the manager during a start makes that start answer kResultFalse. That must
// not be taken for a device that fails.
TEST_F(CalledOffStart, IsRefusedAndNoFailureOfTheDevice) {
    rig.open();
    rig.onMessage = [&](const Standin::Message& message) {
        if (message.id == "blockSizeChanged")
            manager.stop(true);
    };
    EXPECT_EQ(manager.start(), kResultFalse);
    // The listener is still there and would stop this start too, but the block size is already
    // known and is not told again.
    EXPECT_EQ(manager.start(), kResultOk);
    rig.takeMessages();

    resetAfter(rig, [](auto& settings) { settings.bufferSize = 64; });
    // The restart was called off by the listener, so neither "deviceRestartFailed" nor a removal
    // may follow the two messages.
    EXPECT_EQ(rig.takeMessages(), (Messages{withIndex("deviceWasReset"), {"blockSizeChanged"}}));
}

} // namespace
} // namespace Kestrova::Quarn
