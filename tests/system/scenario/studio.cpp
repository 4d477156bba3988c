#include "system/scenario/studio.h"

#include <gtest/gtest.h>

namespace Kestrova::Quarn::Scenario {
namespace {

IDeviceManager* createManager(const Standin::Host& host, Precision precision) {
    const DeviceManagerSetup setup{.precision = precision};
    return host.load<IDeviceManagerFactory>("Quarn", "Device Manager Factory")->createDeviceManager(&setup);
}

} // namespace

Studio::Studio(Standin::LoopbackControl& driver, Random random)
    : driver(driver), manager(createManager(host, random.pick({Precision::float32, Precision::float64}))),
      hardware(driver, client, random.fork()) {
    host.timer().start(std::chrono::milliseconds(1));
    manager->setProcessCallback(&client);
    manager->setMessageListener(&listener);
    EXPECT_EQ(manager->initialize(host.context()), kResultOk);
}

Studio::~Studio() {
    reactToMessages(nullptr);
    EXPECT_EQ(manager.release()->release(), 0U);
    devices.clear();
    filters.clear();
    EXPECT_EQ(host.timer().listenerCount(), 0);
    library.reset();

    EXPECT_EQ(host.liveObjects(), 0);
    EXPECT_EQ(host.contextReferences(), 0);
    EXPECT_EQ(driver.liveObjects(), 0);
}

// Recovery

bool Studio::expectRecovery() {
    constexpr int kTicksForAnActivation = 11;
    reactToMessages(nullptr);
    hardware.behave();
    host.timer().tick(kTicksForAnActivation);
    resyncAsked = false;

    makeAudible();
    if (testing::Test::HasFatalFailure())
        return true;
    const auto lapse = hardware.awaitRecovery([this] { return stoppedForOverload.load(); });
    host.timer().tick();
    if (stoppedForOverload.exchange(false))
        return false;
    EXPECT_FALSE(lapse) << *lapse;
    return true;
}

void Studio::makeAudible() {
    manager->setSuspended(false);
    open();
    ASSERT_EQ(manager->getDeviceCount(), 1);
    IDevice* const device = manager->getDevice(0);
    hold(device);

    // A driver that was opened while its calls failed may have no channels, or no buffer size.
    const auto first = [&](PortDirection direction) { return device->getPort(direction, 0); };
    if (!first(PortDirection::input) || !first(PortDirection::output) || manager->start() != kResultOk) {
        ASSERT_EQ(manager->resetDevice(device), kResultOk);
    }
    for (IPort* const port : {first(PortDirection::input), first(PortDirection::output)})
        if (!port->isActive())
            port->setActive(true);
    ASSERT_EQ(manager->applyPortActivations(), kResultOk);
    ASSERT_EQ(manager->start(), kResultOk);
}

// Messages

void Studio::reactToMessages(std::function<void()> next) {
    const std::lock_guard lock(belongings);
    reaction = std::move(next);
}

void Studio::receive(const Standin::Message& message) {
    // Only the driver's own request can find the device not aligned yet, and so restart its fade.
    if (message.id == kResyncRequested && resyncAsked)
        hardware.noteRestart();
    if (message.id == kQuarnStopped)
        stoppedForOverload = true;
    if (const std::unique_lock lock(belongings, std::try_to_lock); lock && reaction)
        reaction();
}

void Studio::askForResync(int32_t times) {
    resyncAsked = true;
    driver.send(OksaMessage::resyncRequest, 0, times);
}

// Devices

void Studio::open() {
    const std::lock_guard lock(belongings);
    IDevice* const device = manager->createDevice(Standin::kLoopbackModuleId, nullptr);
    if (!device)
        return;
    hold(device);
    for (int32_t index = 0; index < device->getPortCount(PortDirection::input); ++index)
        device->getPort(PortDirection::input, index)->setActive(true);
}

void Studio::hold(IDevice* device) {
    const std::lock_guard lock(belongings);
    if (devices.empty() || devices.back().get() != device)
        devices.push_back(Standin::query<IDevice>(device));
}

Studio::Device Studio::someDevice(Random& random) {
    const std::lock_guard lock(belongings);
    if (devices.empty())
        return nullptr;
    return random.oneIn(8) ? devices[random.below(std::ssize(devices))] : devices.back();
}

void Studio::forgetDevice(Random& random) {
    const std::lock_guard lock(belongings);
    if (!devices.empty())
        devices.erase(devices.begin() + random.below(std::ssize(devices)));
}

// Filters

void Studio::addFilter(IPort& port, uint16_t order) {
    const std::lock_guard lock(belongings);
    auto filter = std::make_unique<Client::Filter>(client, port.getDirection());
    if (port.addFilter(filter.get(), order) == kResultOk)
        filters.push_back({Standin::query<IPort>(&port), std::move(filter)});
}

void Studio::removeFilter(Random& random) {
    const std::lock_guard lock(belongings);
    if (filters.empty())
        return;
    const auto chosen = filters.begin() + random.below(std::ssize(filters));
    EXPECT_EQ(chosen->port->removeFilter(chosen->filter.get()), kResultOk);
    filters.erase(chosen);
}

} // namespace Kestrova::Quarn::Scenario
