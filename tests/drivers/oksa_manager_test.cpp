// The manager's work on the timer, and its end. Opening drivers is tested from outside the library.
#include "drivers/oksa_manager.h"

#include "drivers/com_probe.h"
#include "drivers/device_events.h"
#include "drivers/oksa_driver_list.h"
#include "standins/host.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace Kestrova::Quarn {
namespace {

using Ids = std::vector<std::string>;
using Service = Standin::Host::Service;

FPtr<IOksaManager> newManager() {
    return owned(static_cast<IOksaManager*>(OksaManager::newInstance()));
}

struct Manager : testing::Test {
    void SetUp() override {
        ASSERT_EQ(manager->initialize(host.context()), kResultOk);
        manager->setListener(&log);
    }

    // The manager goes first, because the counts that `expectUnbound` reads can be zero only once
    // it has let go of the timer, the context and its window. The driver list and the COM hold are
    // then ended by static calls, so that nothing passes from one test to the next.
    void TearDown() override {
        manager.reset();
        expectUnbound();
        OksaDriverList::release();
        ComHold::settle();
    }

    void expectUnbound() {
        EXPECT_EQ(host.timer().listenerCount(), 0);
        EXPECT_EQ(host.liveObjects(), 0);
        EXPECT_EQ(host.contextReferences(), 0);
        EXPECT_EQ(countListeningWindows(), 0);
    }

    Ids tick() {
        host.timer().tick();
        return log.takeIds();
    }

    Standin::Machine machine;
    Standin::Host host{nullptr, Standin::Host::Ticks::byHand};
    Standin::MessageLog log;
    // Declared last and so destroyed first, while the host and the log that it was given still
    // exist.
    FPtr<IOksaManager> manager = newManager();
};

TEST_F(Manager, ADeviceChangeRenewsTheListAndEachArrivalIsReported) {
    const Standin::ClassicDriver driver{QUARN_LOOPBACK_FILE};
    machine.installClassic(driver);
    // Installing a driver tells the manager nothing: without a device event the tick leaves the
    // list as it was, at no drivers.
    EXPECT_EQ(tick(), Ids{});
    EXPECT_EQ(manager->countDrivers(), 0);

    sendDeviceEvent(kArrival, u"A");
    sendDeviceEvent(kRemoval, u"B");
    sendDeviceEvent(kArrival, u"C");
    manager->notifyMmcssActivated();
    // Of the four things noted before this tick, the two arrivals and the activation are reported,
    // in their order. The removal of B renews the list but sends nothing.
    EXPECT_EQ(tick(), (Ids{"registeredDeviceArrived", "registeredDeviceArrived", "mmcssProAudioActivated"}));
    EXPECT_EQ(manager->countDrivers(), 1);

    machine.removeClassic(driver);
    sendDeviceEvent(kRemoval, u"A");
    EXPECT_EQ(tick(), Ids{});
    EXPECT_EQ(manager->countDrivers(), 0);
}

TEST_F(Manager, AMessageThatCannotBeSentIsNotKept) {
    machine.installClassic({QUARN_LOOPBACK_FILE});
    manager->setListener(nullptr);
    sendDeviceEvent(kArrival, u"A");
    // The tick does its work without a listener too: the list is renewed, and only the message is
    // dropped.
    tick();
    EXPECT_EQ(manager->countDrivers(), 1);

    manager->setListener(&log);
    // With no message to be had from the host, the tick has to drop the notification. Had it been
    // kept, the tick after `offer` would deliver it late.
    host.withhold(Service::message);
    manager->notifyMmcssActivated();
    tick();
    host.offer(Service::message);
    EXPECT_EQ(tick(), Ids{});
}

TEST_F(Manager, AListenerMayEndItsMessagesOrTheManagerFromInsideAMessage) {
    const std::function<void()> endings[] = {[&] { manager->setListener(nullptr); },
                                             [&] { manager->terminate(); },
                                             [&] {
                                                 manager->terminate();
                                                 manager.reset();
                                             },
                                             [&] { manager.reset(); }};
    for (const auto& end : endings) {
        int messages = 0;
        Standin::MessageListener listener([&](const auto&) {
            // Three messages are waiting, but the first one ends the listening or the manager, so
            // the other two must not arrive. The count of one below proves it.
            if (++messages == 1)
                end();
        });
        manager = newManager();
        ASSERT_EQ(manager->initialize(host.context()), kResultOk);
        manager->setListener(&listener);
        sendDeviceEvent(kArrival, u"A");
        sendDeviceEvent(kArrival, u"B");
        manager->notifyMmcssActivated();

        // The ending thus runs on a thread other than the one that initialised the manager, in the
        // middle of the manager's own tick.
        std::thread([&] { host.timer().tick(); }).join();
        EXPECT_EQ(messages, 1) << &end - endings;
        // The first two endings leave a manager behind, which still has to go before `listener`
        // does. After the other two this does nothing.
        manager.reset();
        expectUnbound();
    }
}

TEST_F(Manager, TerminateWaitsForATickWhoseListenerCallsBack) {
    std::promise<void> inMessage;
    const std::future<void> reached = inMessage.get_future();
    bool messageEnded = false;
    Standin::MessageListener listener([&](const auto&) {
        inMessage.set_value();
        // Waits until `terminate` on the main thread has taken the manager off the timer, so that
        // the calls below fall into the middle of it. A lock held there while waiting for the tick
        // would end in a deadlock.
        while (host.timer().listenerCount() > 0)
            std::this_thread::yield();
        EXPECT_EQ(manager->openDriver(0, nullptr), nullptr);
        EXPECT_EQ(manager->terminate(), kResultOk);
        messageEnded = true;
    });
    manager->setListener(&listener);
    sendDeviceEvent(kArrival, u"A");
    const std::jthread timerThread([&] { host.timer().tick(); });

    reached.wait();
    manager->terminate();
    // The flag is a plain bool, which is enough only because `terminate` must not return before
    // the message has ended.
    EXPECT_TRUE(messageEnded);
    expectUnbound();
}

TEST_F(Manager, TheLastReleaseWaitsForAMessageInProgress) {
    std::promise<void> inMessage;
    const std::future<void> reached = inMessage.get_future();
    std::atomic<bool> released = false;
    Standin::MessageListener listener([&](const auto&) {
        inMessage.set_value();
        // The second condition keeps a release that returns too early from leaving this loop
        // spinning; the expectation after it then fails instead.
        while (host.timer().listenerCount() > 0 && !released)
            std::this_thread::yield();
        EXPECT_FALSE(released);
    });
    manager->setListener(&listener);
    manager->notifyMmcssActivated();
    const std::jthread timerThread([&] { host.timer().tick(); });

    reached.wait();
    manager.reset();
    released = true;
}

TEST_F(Manager, TheLastReleaseMayMeetATick) {
    manager.reset();
    // The thread is asked to stop and joined when the test ends, so it ticks through all the
    // rounds. In each round the manager dies at the closing brace, perhaps while its arrival is
    // being delivered.
    const std::jthread timerThread([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            host.timer().tick();
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 100; ++round) {
        const auto passing = newManager();
        ASSERT_EQ(passing->initialize(host.context()), kResultOk);
        passing->setListener(&log);
        sendDeviceEvent(kArrival, u"A");
    }
}

TEST_F(Manager, ASecondInitializeLeavesOneOfEverything) {
    ASSERT_EQ(manager->initialize(host.context()), kResultOk);
    EXPECT_EQ(host.timer().listenerCount(), 1);
    EXPECT_EQ(countListeningWindows(), 1);
    manager->terminate();
    expectUnbound();
}

TEST_F(Manager, TerminateUndoesOnlyTheComInitialisationThatIsItsOwn) {
    const ComProbe com(machine);
    EXPECT_TRUE(com.isUp());
    manager->terminate();
    EXPECT_FALSE(com.isUp());

    const ComHold hostsOwn;
    // This thread's COM is now held by `hostsOwn` alone. Neither a second `terminate` nor one
    // after a failed `initialize` may undo that hold.
    manager->terminate();
    host.withhold(Service::objectFactory);
    ASSERT_EQ(manager->initialize(host.context()), kResultFalse);
    manager->terminate();
    EXPECT_TRUE(com.isUp());
}

TEST_F(Manager, TheTimerThreadGivesUpComOnceItsDriverIsClosed) {
    const ComProbe com(machine);
    ASSERT_EQ(manager->initialize(host.context()), kResultOk);
    std::thread([&] {
        IOksaDriver* driver = manager->openDriver(manager->findDriver(ComProbe::kDriverId), nullptr);
        ASSERT_NE(driver, nullptr);
        host.timer().tick();
        EXPECT_TRUE(com.isUp());

        // COM is initialised for each thread separately, so the closing thread cannot give up the
        // timer thread's share. That has to wait for the next tick on the timer thread itself.
        std::thread([&] { manager->closeDriver(driver); }).join();
        host.timer().tick();
        EXPECT_FALSE(com.isUp());
    }).join();
}

} // namespace
} // namespace Kestrova::Quarn
