// A host may load and unload the library any number of times.
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "system/scenario/process.h"
#include "system/scenario/studio.h"

#include <gtest/gtest.h>

namespace Kestrova::Quarn::Scenario {
namespace {

void loadUseAndUnload(Standin::LoopbackControl& driver, int round) {
    {
        Studio studio(driver, Random(round));
        EXPECT_TRUE(Standin::Library::isLoaded(QUARN_LIBRARY));
        while (!studio.expectRecovery()) {
        }
        EXPECT_EQ(studio.manager->stop(false), kResultOk);
        EXPECT_EQ(studio.manager->terminate(), kResultOk);
    }
    EXPECT_FALSE(Standin::Library::isLoaded(QUARN_LIBRARY));
}

TEST(Reloading, LeavesNoHandleAndNoThreadBehind) {
    constexpr int kRounds = 100;
    Standin::Machine machine;
    const auto& driver = Standin::LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE);
    const Watchdog watchdog("reloading");

    // The system keeps some of what it sets up for a first use.
    keepSystemLibraries();
    loadUseAndUnload(*driver, 0);
    const int handles = countHandles();
    const int threads = countThreads();
    ASSERT_GT(handles, 0);
    ASSERT_GT(threads, 0);

    for (int round = 1; round <= kRounds && !HasFailure(); ++round)
        loadUseAndUnload(*driver, round);

    ASSERT_FALSE(HasFailure());
    // Under MinGW each lock of ours and of the driver's gets a handle when it is first contended.
    constexpr int kLastingLocks = 4;
    ASSERT_LE(countHandles(), handles + kLastingLocks);
    // A thread that was joined may be listed for a moment longer. One that stays meets the watchdog.
    waitUntil([threads] { return countThreads() <= threads; });
}

} // namespace
} // namespace Kestrova::Quarn::Scenario
