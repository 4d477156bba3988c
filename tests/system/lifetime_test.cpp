// The manager's life: its making, its ties to the host, and what may outlive it.
#include "system/control_support.h"
#include "thrown_plain_text.h"

#include <quarn/driver_manager.h>

#include <atomic>
#include <thread>
#include <type_traits>

namespace Kestrova::Quarn {
namespace {

using Service = Standin::Host::Service;
using Standin::Ref;

// The setup lives on the stack and the reference to the factory is a temporary, so the manager
// must need neither after this returns. The factory may throw plain text instead of returning.
Ref<IDeviceManager> createManager(Rig& rig, Precision precision = Precision::float32) {
    const DeviceManagerSetup setup{precision};
    return Ref<IDeviceManager>(
        rig.host.load<IDeviceManagerFactory>("Quarn", "Device Manager Factory")->createDeviceManager(&setup));
}

/// Has the host supply a driver manager that the test can reach too.
Ref<IOksaManager> shareDriverManager(Rig& rig) {
    // Loaded before the replacement below is registered, so this is the library's own driver
    // manager and not the result of the lambda.
    auto drivers = rig.host.load<IOksaManager>("Quarn", "Oksa Manager");
    // The lambda keeps a bare pointer, so the returned reference must be held for as long as the
    // host may create this component. The query adds a reference, and its release hands that one
    // to the caller.
    rig.host.addComponent("Quarn", "Oksa Manager",
                          [shared = drivers.get()] { return Standin::query<IUnknown>(shared).release(); });
    return drivers;
}

/// A context as a host in another language lays it out: a table of operations built by hand, and before
/// it nothing that tells this compiler's type of the object. It answers `IUnknown` itself and leaves every
/// other interface to the host's own context.
class HandBuiltContext {
public:
    // The host's context is not retained here and must outlive this object.
    explicit HandBuiltContext(IUnknown* hostContext) : hostContext(hostContext) {}

    IUnknown* unknown() { return reinterpret_cast<IUnknown*>(this); }
    // Starts at 0 and not at 1, so a caller that gives back all it took leaves exactly 0.
    int references() const { return count; }
    int queries() const { return asked; }

private:
    // Callers get the address of queryInterface, not of the table's start, so the two empty words
    // lie just before what they see. Code that asks for the object's type at run time would read
    // them.
    struct Table {
        const void* typeWords[2]; ///< Where this compiler would keep the offset and the type: nothing.
        Result (*queryInterface)(HandBuiltContext* self, const Uid* id, void** obj);
        uint32_t (*addRef)(HandBuiltContext* self);
        uint32_t (*release)(HandBuiltContext* self);
    };

    static Result queryInterface(HandBuiltContext* self, const Uid* id, void** obj) {
        // Counted before the arguments are checked, so refused queries count as well.
        ++self->asked;
        if (!id || !obj)
            return kInvalidArgument;
        // References to any other interface are counted by the host's own context and not by this
        // object.
        if (*id != IUnknown::iid)
            return self->hostContext->queryInterface(id, obj);
        addRef(self);
        *obj = self;
        return kResultOk;
    }
    static uint32_t addRef(HandBuiltContext* self) { return ++self->count; }
    // Does not delete at 0, because the test owns the object on its stack.
    static uint32_t release(HandBuiltContext* self) { return --self->count; }

    static constexpr Table table = {{nullptr, nullptr}, queryInterface, addRef, release};

    /// Where a caller finds the table: at the start of the object. Only the caller reads it.
    [[maybe_unused]] const void* const operations = &table.queryInterface;
    IUnknown* const hostContext;
    std::atomic<int> count = 0;
    std::atomic<int> asked = 0;
};
// In a standard-layout class the first member shares the object's address, and the cast in unknown
// relies on that. A virtual function would put the compiler's own table pointer there.
static_assert(std::is_standard_layout_v<HandBuiltContext>);

using Lifetime = ControlTest;

TEST_F(Lifetime, TheFactoryMakesOneManagerAtATime) {
    // The rig's manager is alive here, so the complaint about the precision must come before the
    // one about a second manager.
    EXPECT_EQ(thrownPlainText([&] { createManager(rig, Precision::notSet); }), "precision not defined");
    EXPECT_EQ(thrownPlainText([&] { createManager(rig); }), "device manager cannot be instantiated twice");

    manager.terminate();
    // Taken as a baseline after terminate, since references to the context may remain by then; a
    // further round must not add to them.
    const int retained = rig.host.contextReferences();
    // Must come before the next line: an assignment evaluates its right side first, so the factory
    // would still find the old manager alive and throw.
    rig.manager.reset();
    rig.manager = createManager(rig, Precision{3});
    EXPECT_EQ(rig.manager->getSampleRate(), 44100);
    EXPECT_EQ(rig.manager->getBlockSize(), 0);
    EXPECT_EQ(rig.manager->initialize(rig.host.context()), kResultOk);
    EXPECT_EQ(rig.manager->terminate(), kResultOk);
    EXPECT_EQ(rig.host.contextReferences(), retained);
}

TEST_F(Lifetime, EachObjectAnswersItsIds) {
    const auto factory = rig.host.load<IDeviceManagerFactory>("Quarn", "Device Manager Factory");
    IDevice* const device = &rig.open();
    // Returns the pointer for comparison only. Its reference is given back at once, so the object
    // must be held elsewhere.
    const auto partOf = [](IUnknown* object, const Uid& id) {
        void* part = nullptr;
        if (object->queryInterface(&id, &part) == kResultOk)
            object->release();
        return part;
    };
    EXPECT_EQ(partOf(factory.get(), IPluginComponent::iid), factory.get());
    EXPECT_EQ(partOf(&manager, IDeviceManager::iid), &manager);
    EXPECT_EQ(partOf(&manager, IPluginComponent::iid), &manager);
    EXPECT_EQ(partOf(&manager, IDevice::iid), nullptr);
    EXPECT_EQ(partOf(device, IDevice::alternateIid), device);
    // These two need only exist: an interface from another base class may have an address of its
    // own.
    EXPECT_NE(partOf(device, ITimePositionSource::iid), nullptr);
    EXPECT_NE(partOf(device, ITimerListener::iid), nullptr);
    EXPECT_EQ(partOf(rig.input(0), IPort::iid), rig.input(0));
    EXPECT_EQ(partOf(rig.output(0), IPort::alternateIid), rig.output(0));

    // Starts as true so that the false written by getState can be seen. The call also returns the
    // pointer that it was given.
    bool state = true;
    EXPECT_EQ(Standin::query<IDeviceExtension>(device)->getState(&state), &state);
    EXPECT_FALSE(state);
}

TEST(Initialize, FailsWithoutAVitalServiceAndCanBeTriedAgain) {
    for (const Service missing :
         {Service::objectFactory, Service::timer, Service::componentLoader, Service::systemHandleProvider}) {
        SCOPED_TRACE(static_cast<int>(missing));
        Rig rig({.initialized = false});
        // A refused null context must not use up the manager, as the same one is initialised twice
        // more below.
        EXPECT_EQ(rig.manager->initialize(nullptr), kResultFalse);
        rig.host.withhold(missing);
        EXPECT_EQ(rig.manager->initialize(rig.host.context()), kResultFalse);

        // Without that provider it is the driver manager that refuses.
        EXPECT_EQ(rig.host.unloadedComponents(), missing == Service::systemHandleProvider ? 1 : 0);
        // From here to createDevice: a failed initialize leaves no listener behind, lists no
        // driver and makes no device.
        EXPECT_EQ(rig.host.timer().listenerCount(), 0);
        EXPECT_EQ(rig.manager->getDriverCount(), 0);
        EXPECT_FALSE(rig.manager->getDriverName(0) || rig.manager->getDriverId(0));
        EXPECT_FALSE(rig.manager->createDevice(Standin::kLoopbackModuleId, nullptr));

        rig.host.offer(missing);
        EXPECT_EQ(rig.manager->initialize(rig.host.context()), kResultOk);
        EXPECT_EQ(rig.manager->getDriverCount(), 1);
    }
}

TEST(Initialize, FailsWithoutADriverManagerAndTerminateCleansUp) {
    Rig rig({.initialized = false});
    // The component can be found here, but making it yields nothing, unlike a loader service that
    // is missing.
    rig.host.addComponent("Quarn", "Oksa Manager", [] { return nullptr; });
    EXPECT_EQ(rig.manager->initialize(rig.host.context()), kResultFalse);
    EXPECT_EQ(rig.manager->terminate(), kResultOk);
    EXPECT_EQ(rig.host.liveObjects(), 0);
}

TEST(Initialize, WorkGoesOnWithoutTheServicesThatOnlyCarryMessages) {
    for (const Service missing : {Service::identity, Service::attributeMessage, Service::dispatcher}) {
        SCOPED_TRACE(static_cast<int>(missing));
        Rig rig({.initialized = false});
        rig.host.withhold(missing);
        ASSERT_EQ(rig.manager->initialize(rig.host.context()), kResultOk);
        rig.openAndStart();
        // The reset makes the driver start afresh. As its init now fails, the device is removed,
        // which should be announced by a message.
        fail(rig, {Call::init});
        requestReset(rig);
        rig.tick();

        EXPECT_EQ(rig.manager->getDeviceCount(), 0);
        Messages expected = {{"blockSizeChanged"}, removalOf(rig.device)};
        // Without the identity both messages arrive; without the dispatcher only the first,
        // blockSizeChanged; without attribute messages none. The device is gone in all three
        // cases.
        expected.resize(missing == Service::identity ? 2 : missing == Service::dispatcher ? 1 : 0);
        EXPECT_EQ(rig.takeMessages(), expected);
    }
}

// A host's object is its table of operations: nothing before the table is read.
TEST(Initialize, TakesAContextWhoseTableIsBuiltByHand) {
    Rig rig({.initialized = false});
    // Declared after the rig and so destroyed before it. The manager must have let go of the
    // context by then, hence the explicit shutDown below.
    HandBuiltContext context(rig.host.context());
    ASSERT_EQ(rig.manager->initialize(context.unknown()), kResultOk);
    // Shows that the manager really called through the table built by hand.
    EXPECT_GT(context.queries(), 0);
    EXPECT_EQ(rig.manager->getDriverCount(), 1);
    rig.openAndStart();
    EXPECT_TRUE(rig.step());
    rig.shutDown();
    EXPECT_EQ(context.references(), 0);
}

TEST_F(Lifetime, ASecondInitializeChangesNothing) {
    run();
    const Standin::Host other(rig.library->factory(), Standin::Host::Ticks::byHand);
    EXPECT_EQ(manager.initialize(other.context()), kResultFalse);
    // The three counts are summed, so one comparison shows that the refused initialize left
    // nothing with the second host.
    EXPECT_EQ(other.liveObjects() + other.contextReferences() + other.timer().listenerCount(), 0);

    // The reset is still reported after a tick of the first host, so the manager has kept its ties
    // to it.
    requestReset(rig);
    EXPECT_EQ(afterTick(), Messages{withIndex("deviceWasReset")});
}

/// Asks everything of a device and a port that have lost their driver.
void expectDetached(IDevice& device, IPort& port) {
    // The value -1 serves as a mark: a refused getDriverBufferSamples must leave it alone, while
    // getLatencies still succeeds and replaces it with 256.
    int64_t input = -1;
    int64_t output = -1;
    float gain = 0;
    bool flag = false;
    // Conditions joined by "or" inside EXPECT_FALSE must all be false, or null for pointers.
    EXPECT_FALSE(device.getName() || device.getTimePositionSource());
    EXPECT_FALSE(device.getDriverBufferSamples(&input, &output));
    EXPECT_EQ(input, -1);
    EXPECT_EQ(device.getLatencies(&input, &output), kResultOk);
    EXPECT_EQ(input, 256);
    EXPECT_EQ(device.getClockSourceCount(), 0);
    EXPECT_EQ(device.getCurrentClockSource(), -1);
    EXPECT_EQ(device.getRatio(), 1.0);
    EXPECT_FALSE(device.isRatioSupported(1) || device.hasRatioControl() || device.setRatio(1));
    EXPECT_FALSE(device.isMonitoringSupported() || device.isMonitoringEnabled() ||
                 device.canReportOverload());

    PortSampleFormat format{};
    // The port keeps its own name, but what came from the driver is gone: the channel name is
    // empty, group and index are -1, the info value is 0, and the valid bits read 32.
    EXPECT_STREQ(port.getName(), "Out 2");
    EXPECT_EQ(port.getChannelName(), std::u16string());
    EXPECT_FALSE(port.isActive() || port.isMonitorCapable() || port.getGroupName());
    EXPECT_EQ((std::vector{port.getChannelGroup(), port.getChannelIndex(), port.getChannelInfoValue(),
                           port.getValidBits()}),
              (std::vector{-1, -1, 0, 32}));

    const std::vector<Result> refusals = {
        device.showControlPanel(),         device.getDriverLatencies(&input, &output),
        device.setClockSource(0),          device.getClockSourceName(0, nullptr),
        device.getDriverStatusFlag(&flag), device.getGainRange(&gain, &gain),
        device.setMonitoringEnabled(true), port.getSampleFormat(&format),
        port.setMonitorEnabled(true),      port.setChannelName(u"other")};
    // Compared as one vector, so a failure prints the whole list and the call can be found by its
    // position.
    EXPECT_EQ(refusals, std::vector(refusals.size(), kResultFalse));
}

TEST(HeldObjects, AreDetachedAndSafeBeyondTheManager) {
    for (const bool suspended : {false, true})
        for (const bool terminated : {false, true}) {
            SCOPED_TRACE(testing::Message() << "suspended " << suspended << ", terminated " << terminated);
            Rig rig;
            rig.driver->configure([](auto& settings) {
                settings.offersHandles = settings.monitoring.offered = settings.ratio.offered = true;
                settings.timeCode = Support::answersProbe;
                settings.stepped = false;
            });
            rig.manager->setProcessCallback(nullptr);
            rig.openAndStart();
            // A reference of the test's own, which keeps the port alive after the manager and the
            // device are gone.
            const auto port = Standin::query<IPort>(rig.output(1));
            rig.manager->setSuspended(suspended);
            if (terminated) {
                EXPECT_EQ(rig.manager->terminate(), kResultOk);
                EXPECT_EQ(rig.driver->liveDrivers() + rig.host.timer().listenerCount(), 0);
            }
            // In the rounds without terminate, destroying the manager has to do the same clean-up
            // by itself.
            rig.manager.reset();

            EXPECT_EQ(rig.driver->liveDrivers() + rig.host.liveObjects(), 0);
            EXPECT_EQ(rig.host.timer().listenerCount(), 0);
            // One entry means that the driver was detached once, even when both terminate and
            // destruction took place.
            EXPECT_EQ(rig.driver->records().detaches, std::vector{true});
            expectDetached(*rig.device, *port);
            // Plays a late tick that reaches a device after its manager has gone; it must return
            // without needing the driver.
            Standin::query<ITimerListener>(rig.device.get())->onTimer();
            port->setActive(false);

            // The inner release gives up the smart pointer's ownership, and the outer one drops
            // the reference. A result of 0 shows that nothing else holds the device, and the port
            // must still answer afterwards.
            EXPECT_EQ(rig.device.release()->release(), 0u);
            EXPECT_EQ(port->setActive(true), kResultFalse);
            EXPECT_EQ(port->setMonitorEnabled(true), kResultFalse);
        }
}

TEST_F(Lifetime, TerminateEndsASuspensionAndTheManagerCanBeginAgain) {
    rig.open();
    manager.setSuspended(true);
    manager.terminate();
    ASSERT_EQ(manager.initialize(rig.host.context()), kResultOk);
    // Had the suspension outlasted terminate, ending it here could bring the old device back; no
    // live driver shows that it did not.
    EXPECT_EQ(manager.setSuspended(false), kResultOk);
    EXPECT_EQ(driver.liveDrivers(), 0);

    rig.openAndStart();
    EXPECT_TRUE(loopsBack(rig));
}

TEST(DriverManagerMessages, ReachAListenerThatWasSetBeforeOrAfterInitialize) {
    Rig rig({.initialized = false});
    // Shared before initialize, so that the device manager picks up the same driver manager that
    // the test notifies.
    const auto drivers = shareDriverManager(rig);
    ASSERT_EQ(rig.manager->initialize(rig.host.context()), kResultOk);
    drivers->notifyMmcssActivated();
    rig.tick();
    EXPECT_EQ(rig.takeMessages(), Messages{{"mmcssProAudioActivated"}});

    // Terminates the manager from inside a message, while the tick that delivers it is still under
    // way. This must return and leave no timer listener.
    Standin::MessageListener terminating([&](const Standin::Message&) { rig.manager->terminate(); });
    EXPECT_EQ(rig.manager->setMessageListener(&terminating), kResultOk);
    drivers->notifyMmcssActivated();
    rig.tick();
    // The rig's own listener was replaced above, so the second message must not reach it.
    EXPECT_EQ(rig.takeMessages(), Messages{});
    EXPECT_EQ(rig.host.timer().listenerCount(), 0);
}

// `terminate` waits in the timer for the tick, so the listener in that tick must not be waiting for it.
TEST(DriverManagerMessages, MayRaceTerminateAndCallTheManager) {
    Rig rig({.initialized = false});
    const auto drivers = shareDriverManager(rig);
    std::atomic<int> begun = 0;
    std::atomic<bool> terminated = false;
    // Runs on the timer thread. The pause widens the window in which terminate can meet a message
    // being handled, and stop then calls into the manager from there. Once terminate has returned
    // no message may still be running, which the last check verifies.
    rig.onMessage = [&](const Standin::Message&) {
        ++begun;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rig.manager->stop(true);
        EXPECT_FALSE(terminated);
    };
    // Declared last, so it is destroyed first: jthread asks for the stop and joins before the
    // flags and the rig that the thread uses go away.
    const std::jthread timer([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            drivers->notifyMmcssActivated();
            rig.tick();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    for (int round = 0; round < 30; ++round) {
        // Cleared before initialize, because messages may arrive from the timer thread as soon as
        // that call has connected the manager.
        terminated = false;
        const int before = begun;
        ASSERT_EQ(rig.manager->initialize(rig.host.context()), kResultOk);
        // Even rounds wait until a message has begun, so that terminate is likely to meet it
        // halfway. Odd rounds terminate at once, perhaps before the first message.
        if (round % 2 == 0)
            eventually([&] { return begun > before; });
        EXPECT_EQ(rig.manager->terminate(), kResultOk);
        terminated = true;
        // One more tick after the flag is set: a message that still got through would fail the
        // check in the listener.
        rig.tick();
    }
}

} // namespace
} // namespace Kestrova::Quarn
