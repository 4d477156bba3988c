// A steady stream, from its start to its stop.
#include "system/rig.h"

#include <gtest/gtest.h>

namespace Kestrova::Quarn {
namespace {

TEST(Stream, RunsABlockForEachBufferFromTheSecondOn) {
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct);
        Rig rig;
        rig.driver->configure([&](auto& settings) { settings.switching.direct = direct; });
        rig.openAndStart();
        for (int buffer = 0; buffer < 20; ++buffer) {
            ASSERT_TRUE(rig.step());
            ASSERT_EQ(rig.blockCount, buffer);
        }
        rig.stop();
        EXPECT_FALSE(rig.driver->isRunning());
    }
}

} // namespace
} // namespace Kestrova::Quarn
