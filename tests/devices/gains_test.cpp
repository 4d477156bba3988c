// The fades of the output, and the gain and pan of direct monitoring.
#include "devices/device/fade.h"
#include "devices/device/gain_matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kestrova::Quarn {
namespace {

/// The gain of each sample, over `blocks` blocks.
std::vector<double> play(Fade& fade, int32_t frames, int32_t blocks) {
    const auto splitters = DSP::createSplitters(CPU::Isa{});
    // The samples start at 1, so what `apply` leaves in each one is the gain itself.
    std::vector<double> gains(static_cast<size_t>(frames) * blocks, 1);
    for (size_t start = 0; start < gains.size(); start += frames) {
        fade.apply<double>(*splitters, &gains[start], frames);
        // Moving on is a step of its own, without which each block would start at the same point
        // of the fade.
        fade.advance(frames);
    }
    return gains;
}

/// A ramp of 240 samples may step before a sample or after it.
constexpr double kOneStep = 1.01 / 240;

TEST(Fade, LastsFiveMillisecondsInWholeStrides) {
    // At 44100 Hz five milliseconds are 220.5 samples, which round up to 224, a multiple of 4. A
    // rate that is zero, negative or not a number gives a length of 0.
    const struct {
        double rate;
        int32_t samples;
    } cases[] = {{44100, 224}, {48000, 240}, {96000, 480}, {0, 0}, {-48000, 0}, {NAN, 0}};
    for (const auto& [rate, samples] : cases)
        EXPECT_EQ(Fade::samplesFor(rate), samples) << rate;
    // Ten milliseconds are 441 samples, and 444 is the next multiple of 4.
    EXPECT_EQ(Fade::samplesFor(44100, 10), 444);
    EXPECT_GT(Fade::samplesFor(1e300), 0);
}

TEST(Fade, RisesAndFallsLinearlyWhateverTheBlockSize) {
    for (const int32_t frames : {256, 64, 7}) {
        // This plays 256, 256 and 245 samples, so each block size gets past the end at 240.
        const int32_t blocks = 240 / frames + 1;
        Fade fade = Fade::in(240);
        const std::vector<double> rising = play(fade, frames, blocks);
        EXPECT_TRUE(fade.isOver());
        fade = fade.turned(240);
        const std::vector<double> falling = play(fade, frames, blocks);

        for (int32_t i = 0; i < frames * blocks; ++i) {
            const double share = std::min(i / 240.0, 1.0);
            // Beyond the ramp the gain must be exactly 1 or exactly 0.
            const double tolerance = i < 240 ? kOneStep : 0;
            ASSERT_NEAR(rising[i], share, tolerance) << frames << " at " << i;
            ASSERT_NEAR(falling[i], 1 - share, tolerance) << frames << " at " << i;
        }
    }
}

TEST(Fade, TurnedMidwayRetracesItsWayAlsoWhenTheRateHasChanged) {
    for (const int32_t lengthNow : {240, 480, 160}) {
        Fade fade = Fade::in(240);
        play(fade, 100, 1);
        // The gain stands near 100 / 240 here and must be back at 0 after 100 samples, whatever
        // length is passed now.
        fade = fade.turned(lengthNow);
        const std::vector<double> falling = play(fade, 128, 1);
        EXPECT_TRUE(fade.isOver());
        for (int32_t i = 0; i < 128; ++i)
            ASSERT_NEAR(falling[i], std::max(100 - i, 0) / 240.0, i < 100 ? kOneStep : 0)
                << lengthNow << " at " << i;
    }
}

TEST(GainAndPan, PutsEachGainOnItsSide) {
    // The expected gain is the larger side plus 0.41421 times the smaller: 1 + 0.41421 * 0.25 =
    // 1.10355. The pan runs from 0 at the left to 1 at the right, here 0.25 / (1.10355 * 1.41421)
    // = 0.16019, and silence has pan 0.
    const struct {
        float left, right;
        double gain, pan;
    } cases[] = {
        {0, 0, 0, 0},
        {0.5f, 0, 0.5, 0},
        {0, 0.5f, 0.5, 1},
        {0.5f, 0.5f, 0.70711, 0.5},
        {1, 0.25f, 1.10355, 0.16019},
        {0.25f, 1, 1.10355, 0.83981},
    };
    for (const auto& [left, right, gain, pan] : cases) {
        EXPECT_NEAR(GainAndPan::of(left, right).gain, gain, 1e-5) << left << ' ' << right;
        EXPECT_NEAR(GainAndPan::of(left, right).pan, pan, 1e-5) << left << ' ' << right;
    }
}

} // namespace
} // namespace Kestrova::Quarn
