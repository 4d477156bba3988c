// Opening, starting, resetting, suspending and closing a device, and what it passes on to its driver.
#include "system/control_support.h"

namespace Kestrova::Quarn {
namespace {

using Standin::kLoopbackModuleId;
using Detaches = std::vector<bool>;

// Opening and closing

using Opening = ControlTest;

TEST_F(Opening, ListsTheDriversAndOpensOneAtATime) {
    ASSERT_EQ(manager.getDriverCount(), 1);
    EXPECT_EQ(manager.getDriverName(0), std::u16string(u"Quarn Loopback"));
    EXPECT_EQ(manager.start(), kResultFalse);

    IDevice* const device = manager.createDevice(manager.getDriverId(0), nullptr);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getName(), std::u16string(u"Quarn Loopback"));
    EXPECT_FALSE(manager.createDevice(kLoopbackModuleId, nullptr));
    EXPECT_EQ(calls(Call::create), 1);
    EXPECT_EQ(manager.getDeviceCount(), 1);
    EXPECT_EQ(manager.getDevice(0), device);
    EXPECT_FALSE(manager.getDevice(-1) || manager.getDevice(1));
    EXPECT_EQ(manager.getSampleRate(), 48000);
    EXPECT_EQ(afterTick(), Messages{});
}

TEST_F(Opening, OnlyADriverThatRefusesSaysWhy) {
    TextResult error;
    EXPECT_FALSE(manager.createDevice("no such driver", &error) || manager.createDevice(nullptr, &error));
    fail(rig, {Call::create});
    EXPECT_FALSE(manager.createDevice(kLoopbackModuleId, &error));
    EXPECT_EQ(error.text, "");

    fail(rig, {Call::init});
    EXPECT_FALSE(manager.createDevice(kLoopbackModuleId, &error));
    EXPECT_EQ(error.text, "The loopback device is not there");
    EXPECT_EQ(manager.getDeviceCount() + driver.liveDrivers(), 0);
}

TEST_F(Opening, AClosedDeviceIsGoneForGoodWithItsRequests) {
    driver.configure([](auto& settings) { settings.offersHandles = true; });
    run();
    rig.steps(4);
    requestReset(rig);
    const auto closed = Standin::query<IDevice>(rig.device.get());
    rig.close();

    EXPECT_EQ(afterTick(), Messages{});
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(manager.getDeviceCount() + driver.liveDrivers(), 0);
    EXPECT_EQ(driver.records().detaches, Detaches{true});

    rig.openAndStart();
    for (IDevice* const stranger : {closed.get(), static_cast<IDevice*>(nullptr)}) {
        EXPECT_EQ(manager.closeDevice(stranger), kResultFalse);
        EXPECT_EQ(manager.resetDevice(stranger), kResultFalse);
    }
    EXPECT_TRUE(loopsBack(rig));
}

// Starting

using Starting = ControlTest;

TEST_F(Starting, AnnouncesANewBlockSizeBeforeTheDriverRuns) {
    rig.open();
    rig.onMessage = [&](const Standin::Message&) {
        EXPECT_EQ(manager.getBlockSize(), 256);
        EXPECT_TRUE(rig.output(0)->getSampleBuffer()->isAllocated());
        EXPECT_FALSE(manager.isRunning() || driver.isRunning());
    };
    EXPECT_EQ(manager.start(), kResultOk);
    EXPECT_EQ(manager.start(), kResultOk);
    EXPECT_EQ(calls(Call::start), 1);
    EXPECT_EQ(rig.takeMessages(), Messages{{"blockSizeChanged"}});

    fail(rig, {Call::stop});
    EXPECT_EQ(manager.stop(true), kResultFalse);
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(manager.stop(false), kResultOk);
    EXPECT_EQ(manager.start(), kResultOk);
    EXPECT_EQ(rig.takeMessages(), Messages{});
}

TEST_F(Starting, IsRefusedWithTheDriverAndCanBeTriedAgain) {
    rig.open();
    for (const Call refused : {Call::createBuffers, Call::start}) {
        fail(rig, {refused});
        EXPECT_EQ(manager.start(), kResultFalse);
        EXPECT_FALSE(manager.isRunning());
    }
    fail(rig, {});
    EXPECT_EQ(manager.start(), kResultOk);
    EXPECT_TRUE(loopsBack(rig));
}

TEST_F(Starting, CarriesOutAResetThatTheNewBuffersProvoked) {
    rig.open();
    // The layout asks for the latencies right after it has made the buffers.
    onNext(rig, Call::getLatencies, [&] {
        driver.configure([](auto& settings) { settings.bufferSize = 512; });
        requestReset(rig);
    });
    EXPECT_EQ(manager.start(), kResultOk);
    EXPECT_EQ(afterTick(), (Messages{withIndex("deviceWasReset"), {"blockSizeChanged"}}));
    EXPECT_EQ(manager.getBlockSize(), 512);
    EXPECT_TRUE(loopsBack(rig));

    manager.stop(true);
    requestReset(rig);
    fail(rig, {Call::init});
    EXPECT_EQ(manager.start(), kResultFalse);
    EXPECT_EQ(rig.takeMessages(), Messages{removalOf(rig.device)});
}

TEST_F(Starting, LatenciesThatChangeBeforeTheFirstBufferAreStillThoseOfItsMode) {
    run();
    driver.send(OksaMessage::latenciesChanged);
    rig.tick();
    rig.steps(2);

    int64_t input = 0;
    int64_t output = 0;
    ASSERT_EQ(rig.device->getLatencies(&input, &output), kResultOk);
    EXPECT_EQ(input + output, driver.settings().roundTrip());
}

TEST_F(Starting, AlignsEveryBufferAsAsked) {
    run();
    EXPECT_EQ(manager.setBufferAlignment(16), kResultFalse) << "while running";
    manager.stop(true);
    for (const int32_t refused : {0, -16, 8, 24, INT32_MIN})
        EXPECT_EQ(manager.setBufferAlignment(refused), kResultFalse) << refused;

    for (const bool isNew : {true, false}) {
        EXPECT_EQ(manager.setBufferAlignment(4096), kResultOk);
        EXPECT_EQ(manager.getBlockSize(), isNew ? 0 : 256);
        EXPECT_EQ(manager.start(), kResultOk);
        EXPECT_EQ(rig.takeMessages(), isNew ? Messages{{"blockSizeChanged"}} : Messages{});
        for (IPort* const port : {rig.input(0), rig.input(1), rig.output(0), rig.output(1)})
            EXPECT_EQ(reinterpret_cast<uintptr_t>(port->getSampleBuffer()->getData()) % 4096, 0u);
        manager.stop(true);
    }
}

TEST_F(Starting, AnAbsurdBufferSizeCountsAsNoneAndFailsARestart) {
    run();
    driver.misbehave([](auto& faults) {
        faults.bufferSize = (1 << 30) + 1;
        faults.failing = {Call::createBuffers};
    });
    requestReset(rig);
    EXPECT_EQ(
        afterTick(),
        (Messages{withIndex("deviceWasReset"), {"blockSizeChanged"}, withIndex("deviceRestartFailed")}));
    EXPECT_EQ(manager.getBlockSize(), 0);
    EXPECT_EQ(manager.start(), kResultFalse);
    EXPECT_FALSE(manager.isRunning());

    driver.misbehave([](auto& faults) { faults = {}; });
    EXPECT_EQ(manager.resetDevice(rig.device.get()), kResultOk);
    EXPECT_EQ(manager.start(), kResultOk);
    EXPECT_TRUE(loopsBack(rig));
}

// Resetting

TEST(Resetting, TellsItsOutcomeToWhoeverDidNotAskForIt) {
    const struct {
        const char* what;
        std::set<Call> failing;
        bool running, listed;
        Detaches detaches;
        Messages messages;
    } cases[] = {
        {"done", {}, true, true, {false}, {withIndex("deviceWasReset")}},
        {"no restart",
         {Call::start},
         false,
         true,
         {false},
         {withIndex("deviceWasReset"), withIndex("deviceRestartFailed")}},
        {"no new handle", {Call::acquireHandle}, true, true, {true}, {withIndex("deviceWasReset")}},
        {"gone", {Call::init}, false, false, {false}, {}},
    };
    for (const auto& outcome : cases)
        for (const bool byClient : {false, true}) {
            SCOPED_TRACE(testing::Message() << outcome.what << ", by the client " << byClient);
            Rig rig;
            rig.driver->configure([](auto& settings) { settings.offersHandles = true; });
            rig.openAndStart();
            rig.takeMessages();
            fail(rig, outcome.failing);
            requestReset(rig);
            rig.driver->send(OksaMessage::overload); // A reset forgets the other requests.
            if (byClient) {
                EXPECT_EQ(rig.manager->resetDevice(rig.device.get()),
                          outcome.running ? kResultOk : kResultFalse);
            }
            rig.tick(2);

            const Messages told = outcome.listed ? outcome.messages : Messages{removalOf(rig.device)};
            EXPECT_EQ(rig.takeMessages(), byClient ? Messages{} : told);
            EXPECT_EQ(rig.driver->records().count(Call::create), 2);
            EXPECT_EQ(rig.driver->records().detaches, outcome.detaches);
            EXPECT_EQ(rig.manager->getDevice(0), outcome.listed ? rig.device.get() : nullptr);
            EXPECT_EQ(rig.manager->isRunning(), outcome.running);
            EXPECT_TRUE(!outcome.running || loopsBack(rig));
        }
}

using Reset = ControlTest;

TEST_F(Reset, TakesTheDriversNewRateAndBlockSize) {
    driver.configure([](auto& settings) { settings.switching.direct = false; });
    run();
    ASSERT_TRUE(loopsBack(rig));
    rig.tick();
    rig.takeMessages();

    // The first input keeps no FIFO of the old size that could hold the others back.
    rig.input(0)->setActive(false);
    driver.configure([](auto& settings) {
        settings.bufferSize = 1024;
        settings.sampleRate = 96000;
    });
    requestReset(rig);
    EXPECT_EQ(afterTick(),
              (Messages{{"sampleRateChanged"}, withIndex("deviceWasReset"), {"blockSizeChanged"}}));
    EXPECT_EQ(manager.getSampleRate(), 96000);
    EXPECT_EQ(manager.getBlockSize(), 1024);
    EXPECT_FALSE(rig.input(0)->isActive());
    EXPECT_TRUE(loopsBack(rig, 1));
}

TEST_F(Reset, LeavesAStoppedDeviceStopped) {
    run();
    manager.stop(true);
    requestReset(rig);
    EXPECT_EQ(afterTick(), Messages{withIndex("deviceWasReset")});
    EXPECT_FALSE(manager.isRunning() || driver.isRunning());
}

TEST_F(Reset, KeepsTheTimePositionListener) {
    struct Listener final : Standin::Uncounted<ITimePositionListener> {
        void onTimePosition(int64_t, bool, int64_t, int64_t, int32_t) override { ++heard; }
        int heard = 0;
    } listener;
    driver.configure([](auto& settings) {
        settings.timeCode = Support::answersProbe;
        settings.switching.withTime = true;
    });
    run();
    ASSERT_EQ(rig.device->getTimePositionSource()->setTimePositionListener(&listener), kResultOk);
    ASSERT_EQ(manager.resetDevice(rig.device.get()), kResultOk);
    rig.steps(3);
    EXPECT_EQ(listener.heard, 3);
}

// A host whose timer runs on its message loop ticks inside the driver's modal panel.
TEST_F(Reset, MayHappenInsideTheControlPanel) {
    run();
    onNext(rig, Call::controlPanel, [&] {
        requestReset(rig);
        rig.tick();
    });
    EXPECT_EQ(rig.device->showControlPanel(), kResultOk);
    EXPECT_EQ(rig.takeMessages(), Messages{withIndex("deviceWasReset")});
    EXPECT_EQ(driver.liveDrivers(), 1);
    EXPECT_TRUE(loopsBack(rig));
}

// Suspending

class Suspension : public ControlTest {
protected:
    Suspension() {
        driver.configure([](auto& settings) { settings.offersHandles = true; });
        run();
        requestReset(rig);
        rig.whileStepping([this] { EXPECT_EQ(manager.setSuspended(true), kResultOk); });
    }
};

TEST_F(Suspension, FreesTheDriverAndBringsTheSameDeviceBackAtTheManagersRate) {
    EXPECT_EQ(manager.setSuspended(true), kResultOk);
    EXPECT_EQ(afterTick(), Messages{});
    EXPECT_EQ(manager.getDeviceCount() + driver.liveDrivers(), 0);
    EXPECT_EQ(driver.records().detaches, Detaches{true});
    EXPECT_EQ(manager.start(), kResultFalse);

    driver.changeSampleRate(96000);
    EXPECT_EQ(manager.setSuspended(false), kResultOk);
    EXPECT_EQ(afterTick(), Messages{});
    EXPECT_EQ(manager.getDevice(0), rig.device.get());
    EXPECT_EQ(driver.settings().sampleRate, 48000);
    EXPECT_TRUE(loopsBack(rig));

    manager.stop(true);
    EXPECT_EQ(manager.setSuspended(false), kResultOk);
    EXPECT_FALSE(manager.isRunning());
}

TEST_F(Suspension, ReportsADriverThatIsGone) {
    driver.misbehave([](auto& faults) { faults.vanished = true; });
    EXPECT_EQ(manager.setSuspended(false), kResultFalse);
    EXPECT_EQ(rig.takeMessages(), Messages{removalOf(rig.device)});
    EXPECT_EQ(manager.getDeviceCount(), 0);
}

TEST_F(Suspension, GivesWayToADeviceThatWasOpenedMeanwhile) {
    const auto saved = std::move(rig.device);
    rig.open();
    EXPECT_EQ(manager.setSuspended(false), kResultFalse);
    EXPECT_EQ(rig.takeMessages(), Messages{removalOf(saved)});
    EXPECT_EQ(manager.getDeviceCount(), 1);
    EXPECT_EQ(driver.liveDrivers(), 1);
    EXPECT_EQ(manager.getDevice(0), rig.device.get());
}

// What is passed on to the driver

using DriverQueries = ControlTest;

TEST_F(DriverQueries, ClockSourcesAreNamedByPositionAndChosenByIndex) {
    driver.configure([](auto& settings) {
        settings.clockSources = {{3, "Internal"}, {7, "Word clock"}};
        settings.clockSource = 3;
    });
    IDevice& device = rig.open();
    TextResult name;
    EXPECT_EQ(device.getClockSourceCount(), 2);
    EXPECT_EQ(device.getClockSourceName(1, &name), kResultOk);
    EXPECT_EQ(device.getClockSourceName(0, nullptr), kResultOk);
    EXPECT_EQ(device.getClockSourceName(2, &name), kResultFalse);
    EXPECT_EQ(name.text, "Word clock");

    EXPECT_EQ(device.setClockSource(1), kResultFalse);
    EXPECT_EQ(device.getCurrentClockSource(), 3);
    EXPECT_EQ(device.setClockSource(7), kResultOk);
    EXPECT_EQ(device.getCurrentClockSource(), 7);
}

TEST_F(DriverQueries, OptionalFeaturesFollowTheDriver) {
    IDevice& device = rig.open();
    bool flag = false;
    int64_t input = -1;
    int64_t output = -1;
    EXPECT_FALSE(device.hasRatioControl() || device.isRatioSupported(1.05) || device.setRatio(1.05));
    EXPECT_TRUE(device.isRatioSupported(1) && device.canReportOverload());
    EXPECT_EQ(device.getDriverStatusFlag(&flag), kResultFalse);
    EXPECT_FALSE(device.getDriverBufferSamples(&input, &output) || device.getTimePositionSource());

    driver.configure([](auto& settings) {
        settings.ratio.offered = settings.details.offered = true;
        settings.details.statusFlag = 1;
        settings.internalBuffers = {16, 32};
        settings.reportsOverloads = false;
    });
    manager.resetDevice(&device);
    EXPECT_TRUE(device.hasRatioControl() && device.isRatioSupported(1.05) && device.setRatio(1.05));
    EXPECT_FALSE(device.isRatioSupported(2) || device.setRatio(2) || device.canReportOverload());
    EXPECT_EQ(device.getRatio(), 1.05);
    EXPECT_EQ(device.getDriverStatusFlag(&flag), kResultOk);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(device.getDriverBufferSamples(&input, nullptr) &&
                device.getDriverBufferSamples(nullptr, &output));
    EXPECT_EQ(std::pair(input, output), std::pair(int64_t{16}, int64_t{32}));

    fail(rig, {Call::controlPanel});
    EXPECT_EQ(device.showControlPanel(), kResultFalse);
}

} // namespace
} // namespace Kestrova::Quarn
