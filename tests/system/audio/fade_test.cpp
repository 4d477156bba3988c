// How the output begins and ends.
#include "system/audio/audio_path.h"

#include <algorithm>
#include <cstring>

namespace Kestrova::Quarn {
namespace {

/// The client plays a constant, so the recording of an output is the gain.
struct Fades : testing::TestWithParam<std::tuple<Mode, Precision>> {
    // Both ends of the stream are tested against these lengths, so a stretch in a test is a
    // multiple of 50 frames or a fade's length.
    static constexpr int32_t kFrames = 50; ///< A fade spans several blocks, and no block is whole strides.
    static constexpr int32_t kFadeFrames = AudioPath::kFadeFrames;

    Fades() {
        path.driver->configure([](auto& settings) {
            settings.bufferSize = kFrames;
            settings.setChannels(2, 2, OksaSampleType::float32);
        });
        path.onProcess = [this](const ClientBlock& block) {
            for (IPort* const port : {path.output(0), path.output(1)})
                if (precision == Precision::float32)
                    std::ranges::fill(block.samples<float>(port), 1.f);
                else
                    std::ranges::fill(block.samples<double>(port), 1.);
        };
    }

    // Each switch appends one buffer to `gains`. The copy takes its size from the driver's buffer,
    // which matches the 50 new floats only because the constructor sets that length and float32.
    void record(int switches) {
        const auto read = [this](const Standin::Period& period) {
            EXPECT_TRUE(std::ranges::equal(period.outputs[0], period.outputs[1]));
            gains.resize(gains.size() + kFrames);
            std::memcpy(&gains[gains.size() - kFrames], period.outputs[0].data(), period.outputs[0].size());
        };
        path.steps(switches, {.read = read});
    }

    /// A straight line. Level ones are exact; a ramp may be one frame early.
    struct Stretch {
        int32_t frames;
        double from, to;
    };

    /// The recording is these stretches, and silence after them.
    void expectGains(std::initializer_list<Stretch> stretches) {
        std::size_t at = 0;
        for (const auto& [frames, from, to] : stretches) {
            // Each frame is compared with the middle of its step, so both ends of the step pass:
            // in a rise over 240 frames, frame 0 may be 0 or 1/240. A level stretch has step and
            // tolerance 0. With 0 frames the step is NaN, but the loop does not run.
            const double step = (to - from) / frames;
            for (int32_t frame = 0; frame < frames; ++frame, ++at)
                ASSERT_NEAR(gains.at(at), from + (frame + 0.5) * step, 0.51 * std::abs(step)) << at;
        }
        for (; at < gains.size(); ++at)
            ASSERT_EQ(gains[at], 0) << at;
        gains.clear();
    }

    // The order of these members matters: `lead` is initialized from `blocksInFifo`, and `path`
    // from `mode` and `precision`.
    const Mode mode = std::get<Mode>(GetParam());
    const Precision precision = std::get<Precision>(GetParam());
    const int32_t blocksInFifo = mode == Mode::fifo ? 1 : 0;
    // The silence ahead of the first block: 50 frames in direct mode, 100 through the FIFO.
    const Stretch lead{(1 + blocksInFifo) * kFrames, 0, 0};
    AudioPath path{mode, {.precision = precision}};
    std::vector<float> gains;
};

INSTANTIATE_TEST_SUITE_P(, Fades,
                         testing::Values(std::tuple(Mode::direct, Precision::float32),
                                         std::tuple(Mode::fifo, Precision::float32),
                                         std::tuple(Mode::direct, Precision::float64),
                                         std::tuple(Mode::fifo, Precision::float64)));

TEST_P(Fades, LastFiveMillisecondsAtEachStartAndStop) {
    path.open();
    for (const auto& [rate, length] : {std::pair(48000, 240), {44100, 224}, {96000, 480}}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(path.manager->setSampleRate(rate), kResultOk);
        ASSERT_EQ(path.manager->start(), kResultOk);
        // These 13 switches give 12 blocks before the stop. At 48000 that is 240 frames of rise
        // and 360 at full gain, at 96000 it is 480 and 120.
        record(1 + 12);
        path.stopDraining(false, [this] { record(20); });
        expectGains({lead, {length, 0, 1}, {12 * kFrames - length, 1, 1}, {length, 1, 0}});
    }
}

TEST_P(Fades, RetraceAFadeInThatIsNotOver) {
    path.open();
    // Each count must end within the fade. After 4 blocks the gain is 200 / `kFadeFrames`, and it
    // falls to 0 in another 200 frames, at the slope of the rise. With 0 blocks the whole
    // recording is silent.
    for (const int32_t blocks : {0, 1, 2, 4}) {
        SCOPED_TRACE(blocks);
        ASSERT_EQ(path.manager->start(), kResultOk);
        record(1 + blocks);
        path.stopDraining(false, [this] { record(10); });
        const int32_t frames = blocks * kFrames;
        const double reached = static_cast<double>(frames) / kFadeFrames;
        expectGains({lead, {frames, 0, reached}, {frames, reached, 0}});
    }
}

TEST_P(Fades, GiveWayToAnImmediateStopAndLeaveNothingForTheNextStart) {
    path.open();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(path.manager->start(), kResultOk);
        record(1 + 8);
        path.stopDraining(true, [this] { record(4); });
        // Only the 450 frames of the first 9 switches may sound: 50 + 400 in direct mode, 100 +
        // 350 through the FIFO, whose last block is dropped.
        expectGains({lead, {kFadeFrames, 0, 1}, {(8 - blocksInFifo) * kFrames - kFadeFrames, 1, 1}});
    }
}

using Drain = AudioPathInEachMode;
QUARN_TEST_IN_EACH_MODE(Drain);

TEST_P(Drain, LastsUntilTheFadeHasPassedTheDriver) {
    path.open();
    path.finish = AudioPath::Finish::beforeOutputStep;
    // A single extra frame already costs a whole buffer. The stop takes 2, 3 and 5 blocks in
    // direct mode, and one more each through the FIFO.
    for (const auto& [extraLatency, buffersInDriver] : {std::pair(0, 1), {1, 2}, {3 * kFrames, 4}}) {
        path.driver->configure(
            [latency = extraLatency](auto& settings) { settings.extraOutputLatency = latency; });
        ASSERT_EQ(path.manager->start(), kResultOk);
        path.play(4);
        const int64_t before = path.blockCount;
        path.stopDraining(false, [this] { path.play(10); });
        EXPECT_EQ(path.blockCount - before, 1 + (direct ? 0 : 1) + buffersInDriver) << extraLatency;
    }
}

TEST_P(Drain, IsGivenUpWhenTheDriverHasStalled) {
    path.openAndStart();
    path.play(4);
    // No switch comes during this stop, so the fade cannot play out, and the call must return all
    // the same.
    EXPECT_EQ(path.manager->stop(false), kResultOk);
    EXPECT_FALSE(path.driver->isRunning());

    ASSERT_EQ(path.manager->start(), kResultOk);
    EXPECT_EQ(path.play(5), direct ? "_/===" : "__/==");
}

} // namespace
} // namespace Kestrova::Quarn
