// The manager's operations that are in no interface.
#include "devices/manager/device_manager.h"
#include "drivers/control_lock.h"

#include "devices/port/port.h"

#include "standins/host.h"
#include "standins/loopback/device.h"
#include "standins/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace Kestrova::Quarn {
namespace {

using Standin::Call;
using Messages = std::vector<Standin::Message>;
using Support = Standin::LoopbackSettings::Support;

/// A manager without a driver manager, and a prepared device that is not in its list.
class DeviceManagerInside : public testing::Test {
protected:
    DeviceManagerInside() {
        driver.configure([](auto& settings) { settings.stepped = settings.offersHandles = true; });
        HostServices::setObjectFactory(queryAs<IHostObjectFactory>(host.context()));
        manager->setMessageListener(&messages);
        device = makeOwned<Device>(*manager, openDriver());
        EXPECT_TRUE(device->prepare({256, 512, 16, Precision::float32}));
    }

    FPtr<OksaDevice> openDriver() {
        auto wrapper = makeOwned<OksaDevice>(driver.createDriver(), "loopback", nullptr);
        wrapper->setListener(manager.get());
        return wrapper;
    }

    Standin::LoopbackDevice driver;
    Standin::Host host{nullptr, Standin::Host::Ticks::byHand};
    Standin::MessageLog messages;
    const FPtr<DeviceManager> manager = makeOwned<DeviceManager>(DeviceManagerSetup{Precision::float32});
    FPtr<Device> device;
};

TEST_F(DeviceManagerInside, BringsAnAddedDeviceToItsRateAndStartsIt) {
    EXPECT_FALSE(manager->addDeviceAndStart(nullptr, true));
    EXPECT_TRUE(manager->addDeviceAndStart(device.get(), true));
    EXPECT_TRUE(manager->isRunning() && driver.isRunning());
    EXPECT_EQ(driver.settings().sampleRate, 44100);
    EXPECT_EQ(messages.take(), (Messages{{"resyncRequested", {{"deviceIndex", int64_t{0}}}}}));

    EXPECT_FALSE(manager->addDeviceAndStart(makeOwned<Device>(*manager, openDriver()).get(), true));
    EXPECT_EQ(manager->getDeviceCount(), 1);
    EXPECT_TRUE(manager->isRunning());
}

TEST_F(DeviceManagerInside, FollowsAnAddedDeviceThatRefusesItsRate) {
    driver.configure([](auto& settings) { settings.sampleRates = {48000}; });
    EXPECT_TRUE(manager->addDeviceAndStart(device.get(), false));
    EXPECT_FALSE(manager->isRunning() || driver.isRunning());
    EXPECT_EQ(manager->getSampleRate(), 48000);
    EXPECT_EQ(messages.take(), Messages{{"sampleRateChanged"}});
}

TEST_F(DeviceManagerInside, StaysStoppedWhenAnAddedDeviceWillNotStart) {
    driver.misbehave([](auto& faults) { faults.failing = {Call::start}; });
    EXPECT_FALSE(manager->addDeviceAndStart(device.get(), true));
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(messages.take(), Messages{});
}

TEST_F(DeviceManagerInside, DetachesADeviceWithOrWithoutItsHandle) {
    EXPECT_EQ(manager->detachDevice(device.get(), true), kResultFalse);
    ASSERT_TRUE(manager->addDeviceAndStart(device.get(), true));

    EXPECT_EQ(manager->detachDevice(device.get(), false), kResultOk);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->getDeviceCount() + driver.liveDrivers(), 0);
    EXPECT_EQ(driver.records().detaches, std::vector<bool>{});

    device->attachDriver(openDriver());
    ASSERT_TRUE(manager->addDeviceAndStart(device.get(), false));
    EXPECT_EQ(manager->detachDevice(device.get(), true), kResultOk);
    EXPECT_EQ(driver.records().detaches, (std::vector{false, true}));
    EXPECT_EQ(driver.liveObjects(), 0);
}

TEST_F(DeviceManagerInside, ADestroyedDeviceDetachesItsHandle) {
    device.reset();
    EXPECT_EQ(driver.records().detaches, std::vector{true});
    EXPECT_EQ(driver.liveObjects(), 0);
}

// A block may still ask a port while the timer's thread tears down the device that has let go of the
// port's channel. Two ports that are none of the device's own keep their link to it beyond its end.
TEST_F(DeviceManagerInside, APortWithoutItsChannelReachesNothingOfItsDevice) {
    driver.configure([](auto& settings) { settings.directMonitoring = Support::answersProbe; });
    {
        const ControlScope control; // As the manager holds it to attach a driver.
        device->attachDriver(openDriver());
    }
    const OksaDevice& wrapper = *device->getOksaDevice();
    const FPtr<Port> input = makeOwned<InputPort>(wrapper.getInputs().at(0).get(), device.get());
    const FPtr<Port> output = makeOwned<OutputPort>(wrapper.getOutputs().at(0).get(), device.get());
    ASSERT_TRUE(input->isMonitorCapable());
    ASSERT_TRUE(manager->canMonitor(input.get(), output.get()));

    for (Port* const port : {input.get(), output.get()})
        port->setChannel(nullptr);
    device.reset();
    char routeInfo[16] = {};
    EXPECT_FALSE(input->isMonitorCapable());
    EXPECT_FALSE(manager->canMonitor(input.get(), output.get()));
    EXPECT_EQ(manager->queryMonitor(input.get(), output.get(), routeInfo), kResultFalse);
}

/// The FIFO of a port, for a test that runs a step of its own between two of the FIFO's, or replaces it.
struct FifoOf : Port {
    static std::unique_ptr<StampedRingBuffer>& in(Port& port) { return port.*&FifoOf::fifo; }
};

/// A started device, aligned so that its two outputs are due from 512 on, and a block for them.
class OutputsInside : public DeviceManagerInside {
protected:
    void SetUp() override {
        ASSERT_TRUE(device->start());
        device->pushTimeStamp(0, 0);
        ASSERT_TRUE(device->alignPositions(0, 512, 0));
        block.assign(size_t{256} * outputs[0]->bytesPerSample(), std::byte{0x5A});
    }
    void TearDown() override { device->stop(true); }

    Transfer write(int32_t index) {
        return static_cast<OutputPort*>(outputs[index])->writeFifo(512, block.data());
    }
    bool played(int32_t index) const {
        return std::memcmp(outputs[index]->getDriverHalf(0), block.data(), block.size()) == 0;
    }
    bool silent(int32_t index) const {
        const auto* const half = static_cast<const std::byte*>(outputs[index]->getDriverHalf(0));
        return std::all_of(half, half + block.size(), [](std::byte value) { return value == std::byte{}; });
    }

    const std::vector<Port*> outputs{static_cast<Port*>(device->getPort(PortDirection::output, 0)),
                                     static_cast<Port*>(device->getPort(PortDirection::output, 1))};
    std::vector<std::byte> block;
};

// An immediate stop or a resync may take the alignment back on another thread while the driver's thread
// is between two ports of one switch. Both channels then play that period, or neither.
TEST_F(OutputsInside, AnOutputSwitchPlaysEveryChannelOrNone) {
    for (const int32_t index : {0, 1})
        ASSERT_EQ(write(index), Transfer::done);

    struct TakeBack {
        Device& device;
        bool taken = false;
        static void step(void* context) {
            TakeBack& takeBack = *static_cast<TakeBack*>(context);
            if (!std::exchange(takeBack.taken, true))
                takeBack.device.requestResync();
        }
    } takeBack{*device};
    FifoOf::in(*outputs[0])->setStepHooks({}, {&TakeBack::step, &takeBack});
    device->outputStep(256, 0);

    ASSERT_TRUE(takeBack.taken) << "the first port has read";
    for (const int32_t index : {0, 1})
        EXPECT_TRUE(played(index)) << index;
}

// A resync may take the alignment back after a switch has found a period in every FIFO, and before it
// primes them. The switch then plays nothing, and the output waits for the next alignment, which restarts
// the FIFOs at the new beat.
TEST_F(OutputsInside, AnOutputIsNotPrimedWhenTheAlignmentIsTakenBackBeforeIt) {
    for (const int32_t index : {0, 1})
        ASSERT_EQ(write(index), Transfer::done);

    struct TakeBack {
        Device& device;
        static void step(void* context) { static_cast<TakeBack*>(context)->device.requestResync(); }
    } takeBack{*device};
    device->setPrimingHook({&TakeBack::step, &takeBack});
    device->outputStep(256, 0);

    EXPECT_FALSE(device->isAligned());
    for (const int32_t index : {0, 1})
        EXPECT_TRUE(silent(index)) << index;
}

// The output begins once every FIFO has a period, but a FIFO that the heap refused its storage never will.
TEST_F(OutputsInside, AFifoWithoutStorageHoldsBackNoOtherChannel) {
    FifoOf::in(*outputs[1]) =
        std::make_unique<StampedOutputBuffer>(0, 256, 256, outputs[1]->bytesPerSample());
    ASSERT_EQ(write(0), Transfer::done);
    device->outputStep(256, 0);
    EXPECT_TRUE(played(0));
    EXPECT_TRUE(silent(1));
}

// The block path finds a list's devices without asking the entries, so what it finds must follow every
// change of the entries.
TEST_F(DeviceManagerInside, AProcessingListFindsItsDevicesAfterEachChange) {
    const Standin::Ref<Standin::Object<IUnknown>> other{new Standin::Object<IUnknown>};
    IUnknown* const entry = static_cast<FObject*>(device.get());
    const auto list = makeOwned<ProcessingList>();
    const auto found = [&] {
        std::vector<Device*> devices;
        forEachDevice(*list, [&](Device& each) { devices.push_back(&each); });
        return devices;
    };
    const std::vector<Device*> justTheDevice{device.get()};
    enum Change { add, remove };
    const struct {
        Change change;
        IUnknown* changed;
        std::vector<Device*> expected;
    } steps[] = {
        {add, other.get(), {}},
        {add, entry, justTheDevice},
        {remove, other.get(), justTheDevice},
        {add, other.get(), justTheDevice},
        {remove, entry, {}},
        {remove, entry, {}},
    };
    for (size_t step = 0; step < std::size(steps); ++step) {
        if (steps[step].change == add)
            list->add(steps[step].changed);
        else
            list->remove(steps[step].changed);
        EXPECT_EQ(found(), steps[step].expected) << "step " << step;
    }
}

} // namespace
} // namespace Kestrova::Quarn
