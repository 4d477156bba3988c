// A host that scans for its plug-ins again loads and unloads the library many times in one process.
#include "system/process_resources.h"

#include "standins/host.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "standins/module.h"

#include <quarn/device_manager.h>
#include <quarn/plugin_factory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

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
    EXPECT_EQ(device->showControlPanel(), kResultFalse) << "the driver throws";

    ASSERT_EQ(manager->start(), kResultOk);
    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE(driver->step());
    EXPECT_EQ(manager->stop(true), kResultOk);
    EXPECT_EQ(manager->closeDevice(device.get()), kResultOk);
    manager->terminate();
    // The driver's own, which would grow from round to round.
    driver->clearRecords();
}

/// How much the heap may grow over all the rounds: the system's loader now and then grows tables of its
/// own, by a few KiB in all. A runtime that left its exception arena behind would pass it at the first
/// check, with 73 KiB a load. Over the library's 1,200 rounds, so would a lock of the threads library
/// that is never destroyed, with 24 bytes a load.
constexpr int64_t kHeapBytesTheLoaderKeeps = 16 * 1024;

TEST(Reloading, GivesBackEveryThreadStorageIndexAndHeapBlockThatASessionTook) {
    // The system has 1,088 indices, so a leak of one in each round would end the process long before.
    constexpr int kRounds = 1200;
    constexpr int kRoundsBetweenChecks = 100;

    Standin::Machine machine;
    const auto& driver = Standin::LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE);
    driver->configure([](auto& settings) { settings.stepped = true; });
    driver->misbehave([](auto& faults) { faults.throwing = {Call::controlPanel}; });

    // What the first rounds take for the rest of the process, the driver's runtime for one, is not a leak.
    runSession(driver);
    const int freeAfterFirst = countFreeStorageIndices();
    runSession(driver);
    const int64_t busyAfterSecond = countBusyHeapBytes();
    for (int round = 3; round <= kRounds && !testing::Test::HasFatalFailure(); ++round) {
        runSession(driver);
        if (round % kRoundsBetweenChecks == 0 || round == 3) {
            ASSERT_EQ(countFreeStorageIndices(), freeAfterFirst) << "after round " << round;
            ASSERT_LE(countBusyHeapBytes() - busyAfterSecond, kHeapBytesTheLoaderKeeps)
                << "after round " << round;
        }
    }
}

// A driver's library is loaded and unloaded as often, by a host that scans for its plug-ins. The copy is
// this test's own, which no other load in the process holds.
TEST(Reloading, LeavesNoHeapBlockOfADriversLibraryBehind) {
    constexpr int kRounds = 300;
    Standin::Machine machine;
    const std::filesystem::path file = machine.installModule(QUARN_LOOPBACK_FILE, "scanned.dll");
    const auto loadAndUnload = [&file] {
        {
            const Standin::Library library(file);
            const auto getPluginFactory = library.find<GetPluginFactoryFunction>(kGetPluginFactoryName);
            ASSERT_TRUE(getPluginFactory);
            const Standin::Ref<IPluginFactory> factory(getPluginFactory());
            ASSERT_TRUE(factory);
        }
        ASSERT_FALSE(Standin::Library::isLoaded(file));
    };

    loadAndUnload();
    const int64_t busyAfterFirst = countBusyHeapBytes();
    for (int round = 2; round <= kRounds && !testing::Test::HasFatalFailure(); ++round)
        loadAndUnload();
    EXPECT_LE(countBusyHeapBytes() - busyAfterFirst, kHeapBytesTheLoaderKeeps);
}

} // namespace
} // namespace Kestrova::Quarn
