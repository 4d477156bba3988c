/*
 * Stores pairs of frame counts and loads them again, checking that neither half disturbs the other
 * and that a value beyond 32 bits is clamped to the nearer limit.
 */
#include "devices/device/latency_pair.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Kestrova::Quarn {
namespace {

TEST(LatencyPair, GivesBackBothHalvesAndKeepsEachWithin32Bits) {
    // Its low 32 bits are all 0, so merely cutting off the upper bits would give 0 instead of a
    // limit.
    constexpr int64_t kBeyond = int64_t{1} << 40;
    const struct {
        LatencyPair::Frames stored, loaded;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{256, 512}, {256, 512}},
        {{-3, 7}, {-3, 7}},
        {{5, -1}, {5, -1}},
        {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}},
        {{kBeyond, -kBeyond}, {INT32_MAX, INT32_MIN}},
        {{-kBeyond, int64_t{INT32_MAX} + 256}, {INT32_MIN, INT32_MAX}},
    };
    for (const auto& [stored, loaded] : cases) {
        LatencyPair pair;
        pair.store(stored);
        EXPECT_EQ(pair.load(), loaded) << stored.input << ", " << stored.output;
    }
}

} // namespace
} // namespace Kestrova::Quarn
