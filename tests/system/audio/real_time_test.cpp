// The audio threads never allocate, and never wait for the host.
#include "system/audio/disturbances.h"

namespace Kestrova::Quarn {
namespace {

/// Counts what the library does on the driver's thread during a buffer switch, and on the processing
/// thread from its first block on.
struct RealTime : AudioPathInEachMode {
    struct Counts {
        std::atomic<int> heap = 0;
        std::atomic<int> blocks = 0;
        std::atomic<int> waits = 0;
    };

    RealTime() {
        path.driver->configure([](auto& settings) {
            settings.timeCode = Standin::LoopbackSettings::Support::answersProbe;
            settings.switching.withTime = true;
            settings.setChannels(3, 3);
            settings.inputs[0].type = settings.outputs[0].type = OksaSampleType::int24;
            settings.inputs[1].type = settings.outputs[1].type = OksaSampleType::int16;
        });
        path.open().getTimePositionSource()->setTimePositionListener(&timeListener);
        path.input(0)->addFilter(&blockBegins, 1);
        path.output(2)->addFilter(&blockEnds, 1);

        path.tap = {[this](const auto&) { inSwitch = true; }, [this](const auto&) { inSwitch = false; }};
        path.onSystemCall = [this](SystemCall call) { count(call); };
    }

    ~RealTime() override {
        watchesProcessing = false;
        path.manager->stop(true);
        path.onSystemCall = nullptr;
    }

    void count(SystemCall call) {
        const bool onDriver = std::this_thread::get_id() == driverThread;
        if (!(onDriver ? inSwitch : watchesProcessing.load()))
            return;
        Counts& counts = onDriver ? ofDriver : ofProcessing;
        counts.heap += call == SystemCall::heap;
        counts.blocks += call == SystemCall::block;
        // A driver waits for its direct block, and the processing thread for the next one.
        counts.waits += call == SystemCall::wait && (onDriver ? !direct : inBlock);
    }

    const std::thread::id driverThread = std::this_thread::get_id();
    bool inSwitch = false;
    bool inBlock = false;
    std::atomic<bool> watchesProcessing = false;
    Counts ofDriver;
    Counts ofProcessing;

    std::function<void()> onTimeCode = [] {};
    TimeListener timeListener{[this](const TimePosition&) { onTimeCode(); }};
    Filter blockBegins{[this](auto&&...) { watchesProcessing = inBlock = true; }};
    Filter blockEnds{[this](auto&&...) { inBlock = false; }};
};
QUARN_TEST_IN_EACH_MODE(RealTime);

TEST_P(RealTime, NothingIsAllocatedFreedOrWaitedForFromStartToStop) {
    // A block that a resync overtakes runs no output filter.
    path.onBlock = [this](const ClientBlock&) { inBlock = direct; };
    for (const bool immediate : {false, true}) {
        ASSERT_EQ(path.manager->start(), kResultOk);
        path.play(8);
        for (const Disturbance& disturbance : disturbancesIn(GetParam())) {
            disturbance.cause(path);
            path.play(10);
            path.tick();
        }
        inSwitch = true;
        for (const OksaMessage event : {OksaMessage::overload, OksaMessage::latenciesChanged})
            path.driver->send(event);
        inSwitch = false;

        path.stopDraining(immediate, [this] {
            path.play(8);
            watchesProcessing = false;
        });
    }

    for (const Counts* counts : {&ofDriver, &ofProcessing}) {
        SCOPED_TRACE(counts == &ofDriver ? "driver" : "processing");
        EXPECT_EQ(counts->heap, 0);
        EXPECT_EQ(counts->blocks, 0);
        EXPECT_EQ(counts->waits, 0);
    }
}

TEST_P(RealTime, TheWatchSeesAClientThatMakesTheLibraryAllocateAndLock) {
    const auto misbehave = [this] { path.input(2)->removeFilter(nullptr); };
    onTimeCode = misbehave;
    path.onBlock = [&](const ClientBlock&) { misbehave(); };
    ASSERT_EQ(path.manager->start(), kResultOk);
    path.play(3);

    for (const Counts* counts : {&ofDriver, &ofProcessing}) {
        EXPECT_GT(counts->heap, 0);
        EXPECT_GT(counts->blocks, 0);
    }
}

void makeEveryQuery(Rig& rig) {
    IDeviceManager& manager = *rig.manager;
    EXPECT_TRUE(manager.isRunning());
    EXPECT_EQ(manager.getSampleRate(), 48000);
    EXPECT_TRUE(manager.isSampleRateSupported(96000));
    EXPECT_EQ(manager.getDeviceCount(), 1);
    EXPECT_FALSE(manager.canMonitor(rig.input(0), rig.output(0)));
    manager.addRef();
    manager.release();

    IDevice& device = *manager.getDevice(0);
    int64_t input = 0;
    int64_t output = 0;
    bool flag = false;
    EXPECT_NE(device.getName(), nullptr);
    EXPECT_EQ(device.getLatencies(&input, &output), kResultOk);
    EXPECT_EQ(device.getDriverLatencies(&input, &output), kResultOk);
    EXPECT_FALSE(device.getDriverBufferSamples(&input, &output));
    EXPECT_NE(device.getTimePositionSource(), nullptr);
    EXPECT_EQ(device.getClockSourceCount(), 1);
    EXPECT_EQ(device.getCurrentClockSource(), 0);
    EXPECT_EQ(device.getDriverStatusFlag(&flag), kResultFalse);
    EXPECT_FALSE(device.isMonitoringSupported());
    EXPECT_FALSE(device.isMonitoringEnabled());
    EXPECT_FALSE(device.hasRatioControl());
    EXPECT_TRUE(device.isRatioSupported(device.getRatio()));
    EXPECT_TRUE(device.canReportOverload());

    IPort& port = *device.getPort(PortDirection::output, device.getPortCount(PortDirection::output) - 1);
    PortSampleFormat format{};
    EXPECT_TRUE(port.isActive());
    EXPECT_FALSE(port.isMonitorCapable());
    EXPECT_FALSE(port.isMonitorEnabled());
    EXPECT_EQ(port.getSampleFormat(&format), kResultOk);
    EXPECT_STREQ(port.getName(), "Out 3");
    EXPECT_EQ(port.getChannelIndex(), 2);
}

TEST_P(RealTime, QueriesAreAnsweredWhileAnotherThreadIsInControl) {
    path.onBlock = [this](const ClientBlock&) { makeEveryQuery(path); };
    ASSERT_EQ(path.manager->start(), kResultOk);
    path.play(3);

    path.onMessage = [this](const Standin::Message&) { EXPECT_EQ(path.play(2), "=="); };
    path.driver->send(OksaMessage::overload);
    const int64_t beforeMessage = path.blockCount;
    path.tick();
    EXPECT_GT(path.blockCount, beforeMessage);

    const int64_t beforeStop = path.blockCount;
    path.stopDraining(false, [this] {
        path.play(6);
        watchesProcessing = false;
    });
    EXPECT_GT(path.blockCount, beforeStop);
    EXPECT_EQ(ofProcessing.blocks, 0);
}

} // namespace
} // namespace Kestrova::Quarn
