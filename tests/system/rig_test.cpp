// The rigs of one process, one after another.
#include "support/process_resources.h"
#include "system/rig.h"

#include <gtest/gtest.h>

#include <optional>

namespace Kestrova::Quarn {
namespace {

using Standin::Call;

/// A leak of one thread-local index for each rig would end a long run of tests, silently: the system has
/// 1,088 of them.
TEST(Rigs, ShareOneLoadedDriverThatEachFindsAsItComes) {
    constexpr int kRigs = 4;
    const Standin::LoopbackControl* first = nullptr;
    std::optional<int> freeAfterFirst;
    for (int made = 1; made <= kRigs && !HasFatalFailure(); ++made) {
        {
            Rig rig;
            EXPECT_EQ(rig.driver->settings().bufferSize, Standin::LoopbackSettings{}.bufferSize);
            EXPECT_EQ(rig.driver->records().count(Call::start), 0);
            rig.openAndStart(); // Refused, were a fault of the rig before still there.
            rig.steps(2);
            rig.stop();
            rig.close();
            EXPECT_EQ(rig.driver->records().count(Call::start), 1);
            if (!first)
                first = &*rig.driver;
            EXPECT_EQ(&*rig.driver, first) << "rig " << made;

            // What the next rig must not find.
            rig.driver->configure([](auto& settings) { settings.bufferSize = 64; });
            rig.driver->misbehave([](auto& faults) { faults.failing = {Call::init, Call::start}; });
        }
        // The first rig may take what the process keeps; the driver's runtime takes one index.
        if (!freeAfterFirst)
            freeAfterFirst = countFreeStorageIndices();
        EXPECT_EQ(countFreeStorageIndices(), *freeAfterFirst) << "after rig " << made;
    }
}

} // namespace
} // namespace Kestrova::Quarn
