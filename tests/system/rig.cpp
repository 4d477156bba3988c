#include "system/rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Kestrova::Quarn {

using namespace std::chrono_literals;
using Standin::Call;

// A test that has already failed waits 1 s instead of 30 s, so that a broken one ends soon. The
// first 200 tries only yield, which keeps short waits short. `holds` may be called thousands of
// times, so it must bear repetition.
bool eventually(const std::function<bool()>& holds) {
    constexpr int kEagerTries = 200;
    const auto deadline = std::chrono::steady_clock::now() + (testing::Test::HasFailure() ? 1s : 30s);
    for (int tries = 0; !holds(); ++tries) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "waited in vain";
            return false;
        }
        if (tries < kEagerTries)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(1ms);
    }
    return true;
}

Rig::Rig(const RigSetup& setup)
    : driver(Standin::LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE)), library(QUARN_LIBRARY),
      host(library->factory(), setup.ticks) {
    driver->configure([](auto& settings) { settings.stepped = settings.reportsOverloads = true; });

    const DeviceManagerSetup managerSetup{.precision = setup.precision, .threadHook = setup.threadHook};
    manager.reset(host.load<IDeviceManagerFactory>("Quarn", "Device Manager Factory")
                      ->createDeviceManager(&managerSetup));
    if (setup.initialized) {
        EXPECT_EQ(manager->initialize(host.context()), kResultOk);
    }
    manager->setProcessCallback(this);
    manager->setMessageListener(&listener);
}

// A second call returns at once, as the destructor's does after a test's own. The order matters:
// the manager terminates while its callback and listener still exist, the references go next, and
// the library is unloaded after them, since the code of its objects goes with it.
void Rig::shutDown() {
    if (!library)
        return;
    onMessage = nullptr;
    if (manager)
        manager->terminate();
    host.timer().stop();
    forgetList();
    device.reset();
    if (manager) {
        EXPECT_EQ(manager.release()->release(), 0u);
    }
    library.reset();

    EXPECT_EQ(host.timer().listenerCount(), 0);
    EXPECT_EQ(host.liveObjects(), 0);
    EXPECT_EQ(host.contextReferences(), 0);
    EXPECT_EQ(driver->liveObjects(), driverObjectsBefore);
}

// The device

IDevice& Rig::open(bool activatePorts) {
    device = Standin::query<IDevice>(manager->createDevice(Standin::kLoopbackModuleId, nullptr));
    if (!device)
        throw std::runtime_error("the loopback driver did not open");
    for (const PortDirection direction : {PortDirection::input, PortDirection::output})
        for (int32_t index = 0; activatePorts && index < device->getPortCount(direction); ++index)
            device->getPort(direction, index)->setActive(true);
    return *device;
}

void Rig::openAndStart() {
    open();
    if (manager->start() != kResultOk)
        throw std::runtime_error("the device manager did not start");
}

void Rig::stop() {
    whileStepping([this] { EXPECT_EQ(manager->stop(false), kResultOk); });
}

void Rig::close() {
    whileStepping([this] { EXPECT_EQ(manager->closeDevice(device.get()), kResultOk); });
    device.reset();
}

// The audio

void Rig::process(int64_t systemTimeNs, int64_t blockPosition, IProcessingList* devices) {
    if (const auto known = list.lock(); known->get() != devices) {
        devices->addRef();
        known->reset(devices);
    }
    // Counted after the list is stored: a thread that sees the new count in `step` goes on to
    // `awaitBlocks`, which would take an empty list for no block at all.
    ++blockCount;
    if (onProcess)
        onProcess({systemTimeNs, blockPosition, manager->getBlockSize(), *devices});
}

bool Rig::step(const Standin::Tap& tap) {
    const auto feed = [&](const Standin::Period& period) {
        follow(period);
        if (tap.feed)
            tap.feed(period);
    };
    if (!driver->step({feed, tap.read}))
        return false;

    // The first block of a run may come with another list, and only the block itself can show it to us.
    if (run.blockDue)
        eventually([this] { return blockCount > run.blocksBefore || stopReached || !driver->isRunning(); });
    awaitBlocks();
    return true;
}

void Rig::steps(int count, const Standin::Tap& tap) {
    for (int done = 0; done < count; ++done)
        ASSERT_TRUE(step(tap)) << "the driver is not running";
}

void Rig::follow(const Standin::Period& period) {
    if (const int64_t starts = driver->records().count(Call::start); starts != run.number)
        run = {starts, blockCount};
    // Until the first block of a run arrives, neighbouring periods are compared. With 480 frames
    // at 48000 Hz a period is 10,000,000 ns, so a gap of 10,000,001 ns counts as steady and one of
    // 10,000,002 ns does not.
    if (blockCount == run.blocksBefore && run.lastTimeNs && period.position >= 0) {
        const double periodNs = 1e9 * period.frames / driver->settings().sampleRate;
        run.blockDue |= std::abs(static_cast<double>(period.timeNs - *run.lastTimeNs) - periodNs) < 2;
    }
    run.lastTimeNs = period.timeNs;
}

void Rig::awaitBlocks() {
    constexpr uint32_t kHoldersAtRest = 3; // The manager, the device and the rig.
    eventually([this] {
        const auto known = list.lock();
        if (!*known)
            return true;
        (*known)->addRef();
        // Raising and dropping the count leaves it as it was, and `release` reports it. One block
        // in flight makes it 4, so the wait goes on.
        return (*known)->release() <= kHoldersAtRest;
    });
}

/// The list keeps its device alive.
void Rig::forgetList() {
    list.lock()->reset();
}

void Rig::whileStepping(const std::function<void()>& call, const Standin::Tap& tap) {
    // Shared, since the driver may still be using its copy of the hook on another thread.
    const auto stepping = std::make_shared<Standin::Guarded<bool>>();
    *stepping->lock() = true;
    std::function<void(Call)> formerHook;
    driver->misbehave([&](auto& faults) {
        formerHook = faults.onCall;
        faults.onCall = [this, stepping, formerHook](Call made) {
            if (made == Call::stop) {
                // Set before the lock is taken: the stepper holds that lock throughout a step, and
                // a step that waits for a first block ends its wait on this flag. In the other
                // order both would wait until `eventually` gave up.
                stopReached = true;
                *stepping->lock() = false;
            }
            if (formerHook)
                formerHook(made);
        };
    });

    std::thread stepper([&] {
        for (;;) {
            std::this_thread::sleep_for(1ms);
            if (const auto goesOn = stepping->lock(); !*goesOn || !step(tap))
                return;
        }
    });
    const auto finish = [&](void*) {
        *stepping->lock() = false;
        stepper.join();
        stopReached = false;
        driver->misbehave([&](auto& faults) { faults.onCall = formerHook; });
        if (!driver->isRunning())
            forgetList();
    };
    // The pointer is `this` only because a deleter does not run for null; nothing is deleted.
    // Without it, an exception from `call` would destroy a joinable thread, which ends the
    // process.
    const std::unique_ptr<void, decltype(finish)> alsoWhenItThrows(this, finish);
    call();
}

// The messages

void Rig::receive(const Standin::Message& message) {
    // The lock ends with this statement, so `onMessage` may take the messages itself.
    messages.lock()->push_back(message);
    if (onMessage)
        onMessage(message);
}

std::vector<Standin::Message> Rig::takeMessages() {
    return std::exchange(*messages.lock(), {});
}

std::vector<std::string> Rig::takeMessageIds() {
    std::vector<std::string> ids;
    for (const Standin::Message& message : takeMessages())
        ids.push_back(message.id);
    return ids;
}

} // namespace Kestrova::Quarn
