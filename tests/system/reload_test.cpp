// A host that scans for its plug-ins again loads and unloads the library many times in one process.
#include "support/host_threads.h"
#include "support/process_resources.h"

#include "standins/host.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "standins/module.h"

#include <quarn/device_manager.h>
#include <quarn/plugin_factory.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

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

/// Far more host threads than the library sets aside room for in advance.
constexpr int kHostThreads = 200;

/// Has the library throw once on each thread, and answers on how many it did as it should.
int throwOnEach(HostThreads& threads, const Standin::Host& host) {
    const auto factory = host.load<IDeviceManagerFactory>("Quarn", "Device Manager Factory");
    if (!factory)
        return 0;
    std::atomic<int> refused = 0;
    threads.runOnEach([&factory, &refused] {
        const DeviceManagerSetup withoutPrecision{};
        try {
            factory->createDeviceManager(&withoutPrecision);
        } catch (const char* what) {
            refused += std::string_view(what) == "precision not defined";
        }
    });
    return refused;
}

void loadThrowOnEachAndUnload(HostThreads& threads) {
    {
        const Standin::Module library(QUARN_LIBRARY);
        const Standin::Host host(library.factory(), Standin::Host::Ticks::byHand);
        ASSERT_EQ(throwOnEach(threads, host), kHostThreads);
    }
    ASSERT_FALSE(Standin::Library::isLoaded(QUARN_LIBRARY));
}

// A plug-in host's workers outlive the library when it is unloaded, and each has used it: what the
// library keeps for each of them must not stay behind. The threads end after the last unload, which
// they must do without reaching the library.
TEST(Reloading, GivesBackWhatItKeptForHostThreadsThatOutliveIt) {
    constexpr int kLoads = 20;
    // Less than what the library could keep for one thread, and more than the system's loader grows by:
    // on Linux about 4 KiB over the first loads, and then nothing.
    constexpr int64_t kHeapBytesALoad = 256;

    HostThreads threads(kHostThreads);
    loadThrowOnEachAndUnload(threads);
    const int freeAfterFirst = countFreeStorageIndices();
    loadThrowOnEachAndUnload(threads);
    const int64_t busyAfterSecond = countBusyHeapBytes();
    for (int load = 3; load <= kLoads && !HasFatalFailure(); ++load)
        loadThrowOnEachAndUnload(threads);

    EXPECT_EQ(countFreeStorageIndices(), freeAfterFirst);
    EXPECT_LT(countBusyHeapBytes() - busyAfterSecond, (kLoads - 2) * kHeapBytesALoad);
}

// A host may also end with the library loaded, while its workers still hold what the library kept for
// them: by the time the library is told, the system has ended them wherever they were. Whatever the
// library gives back then, the process must end as the host asks, without a crash or a wait.
TEST(Reloading, EndsWithTheProcessWhileHostThreadsHoldWhatItKeptForThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto useAndExit = [] {
        HostThreads threads(kHostThreads);
        const Standin::Module library(QUARN_LIBRARY);
        const Standin::Host host(library.factory(), Standin::Host::Ticks::byHand);
        std::exit(throwOnEach(threads, host) == kHostThreads ? 0 : 1);
    };
    EXPECT_EXIT(useAndExit(), testing::ExitedWithCode(0), "");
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
