#include "devices/device/latency_pair.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kestrova::Quarn {
namespace {

// The writer stores pairs whose two halves are equal, and the reader must never see halves of two.
TEST(LatencyPair, IsNeverSeenHalfWritten) {
    constexpr int64_t kLast = 5'000'000;
    LatencyPair pair;
    std::thread writer([&] {
        for (int64_t frames = 1; frames <= kLast; ++frames)
            pair.store({frames, frames});
    });
    for (LatencyPair::Frames last{}; last.input != kLast && !testing::Test::HasFailure();) {
        const LatencyPair::Frames seen = pair.load();
        EXPECT_EQ(seen.input, seen.output);
        EXPECT_GE(seen.input, last.input);
        last = seen;
    }
    writer.join();
}

} // namespace
} // namespace Kestrova::Quarn
