// A host that scans for its plug-ins again loads and unloads the library many times in one process.
#include "system/free_storage_indices.h"

#include "standins/host.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "standins/module.h"

#include <quarn/device_manager.h>

#include <gtest/gtest.h>

namespace Kestrova::Quarn {
namespace {

using Standin::Call;

/// One load of the library and a short session on the driver: a few blocks, and a call into the driver
/// that throws, which the library catches.
void runSession(const Standin::LoopbackLibrary& driver) {
    const Standin::Module library(QUARN_LIBRARY);
    Standin::Host host(library.factory(), Standin::Host::Ticks::byHand);
    const DeviceManagerSetup setup{.precision = Precision::float32};
    Standin::Ref<IDeviceManager> manager(
        host.load<IDeviceManagerFactory>("Quarn", "Device Manager Factory")->createDeviceManager(&setup));
    ASSERT_EQ(manager->initialize(host.context()), kResultOk);
    const auto device = Standin::query<IDevice>(manager->createDevice(Standin::kLoopbackModuleId, nullptr));
    ASSERT_TRUE(device);
    device->showControlPanel();

    ASSERT_EQ(manager->start(), kResultOk);
    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE(driver->step());
    EXPECT_EQ(manager->stop(true), kResultOk);
    EXPECT_EQ(manager->closeDevice(device.get()), kResultOk);
    manager->terminate();
}

TEST(Reloading, GivesBackEveryThreadStorageIndexThatASessionTook) {
    // The system has 1,088 indices, so a leak of one in each round would end the process long before.
    constexpr int kRounds = 1200;
    constexpr int kRoundsBetweenChecks = 100;

    Standin::Machine machine;
    const auto& driver = Standin::LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE);
    driver->configure([](auto& settings) { settings.stepped = true; });
    driver->misbehave([](auto& faults) { faults.throwing = {Call::controlPanel}; });

    // What the first round takes for the rest of the process, the driver's runtime for one, is not a leak.
    runSession(driver);
    const int freeAfterFirst = countFreeStorageIndices();
    for (int round = 2; round <= kRounds && !testing::Test::HasFatalFailure(); ++round) {
        runSession(driver);
        if (round % kRoundsBetweenChecks == 0 || round == 2) {
            ASSERT_EQ(countFreeStorageIndices(), freeAfterFirst) << "after round " << round;
        }
    }
}

} // namespace
} // namespace Kestrova::Quarn
