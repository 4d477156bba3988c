/*
 * Drives the loopback device as an audio client would, and checks what it plays back, how it
 * stamps its switches and how its threads behave when it stops. Most tests configure the device,
 * call `openAndStart` and then step it by hand; the last two let switches run on another thread.
 * The callbacks reach each test through the static `onSwitch`, so a test sets that before it
 * starts the driver.
 */
#include "standins/loopback/device.h"
#include "standins/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

namespace Standin {
namespace {

/// Plays the library's part, on input 0 and output 0.
class Loopback : public testing::Test {
protected:
    Loopback() {
        // `onSwitch` outlives each test, so this replaces a function whose captured locals may be
        // gone.
        onSwitch = [](int32_t) {};
        device.configure([](auto& settings) { settings.stepped = true; });
    }

    void openAndStart() {
        // Static, so that the table is still there for switches made after this function has
        // returned. Its functions are plain pointers that can capture nothing, which is why
        // `onSwitch` is static too.
        static constexpr OksaCallbacks kCallbacks = {
            [](int32_t bufferIndex, int32_t) { onSwitch(bufferIndex); }, [](double) {},
            [](OksaMessage, int32_t value, void*, double*) { return value; }, nullptr};
        driver.reset(device.createDriver());
        ASSERT_EQ(driver->createBuffers(channels, 2, device.settings().bufferSize, &kCallbacks), kOksaOk);
        ASSERT_EQ(driver->start(), kOksaOk);
    }

    static inline std::function<void(int32_t bufferIndex)> onSwitch;
    LoopbackDevice device;
    // The input comes first, then the output. The switches find their memory in `buffers`, by
    // buffer index.
    OksaBufferInfo channels[2] = {{1, 0, {}}, {0, 0, {}}};
    Ref<IOksaDriver> driver;
};

TEST_F(Loopback, OutputComesBackAfterTheReportedLatenciesAndAStallAsSilence) {
    constexpr int32_t kFrames = 8;
    constexpr int64_t kStalledPeriod = 5;
    const struct {
        OksaSampleType type;
        int32_t extraInput, extraOutput;
    } cases[] = {
        {OksaSampleType::int32, 0, 0}, {OksaSampleType::int24, 3, 0}, {OksaSampleType::int16, 7, 12}};

    for (const auto& c : cases) {
        device.configure([&](LoopbackSettings& settings) {
            settings.setChannels(2, 2, c.type);
            settings.bufferSize = kFrames;
            settings.extraInputLatency = c.extraInput;
            settings.extraOutputLatency = c.extraOutput;
        });
        openAndStart();
        int32_t inputLatency = 0;
        int32_t outputLatency = 0;
        driver->getLatencies(&inputLatency, &outputLatency);
        EXPECT_EQ(inputLatency + outputLatency, device.settings().roundTrip());

        const int width = sampleBytes(c.type);
        // The byte that belongs at a place in the played stream. Sound runs from 1 to 251 and is
        // never 0, so it cannot pass for silence: at a width of 3, byte 2 of frame 10 is 1 + 32 %
        // 251 = 33. Frames before the start are silent, and so are frames 40 to 47, those of the
        // stalled period 5.
        const auto played = [&](int64_t frame, int byte) {
            const bool silent = frame < 0 || frame / kFrames == kStalledPeriod;
            return static_cast<uint8_t>(silent ? 0 : 1 + (frame * width + byte) % 251);
        };
        onSwitch = [&](int32_t bufferIndex) {
            OksaInt64 position, time;
            driver->getSamplePosition(&position, &time);
            const auto* const input = static_cast<const uint8_t*>(channels[0].buffers[bufferIndex]);
            auto* const output = static_cast<uint8_t*>(channels[1].buffers[bufferIndex]);
            for (int i = 0; i < kFrames * width; ++i) {
                const int64_t frame = position.value() + i / width;
                // What arrives now was played a round trip ago. With latencies of 20 frames in
                // all, the input at frame 24 must be what was played at frame 4, and that at frame
                // 19 is still silence.
                ASSERT_EQ(input[i], played(frame - inputLatency - outputLatency, i % width)) << frame;
                output[i] = played(frame, i % width);
            }
        };
        for (int period = 0; period < 16; ++period)
            EXPECT_TRUE(period == kStalledPeriod ? device.stall(1) : device.step());
    }
}

TEST_F(Loopback, DisturbancesShowInTheNextStamp) {
    device.configure([](auto& settings) { settings.bufferSize = 48; }); // One millisecond.
    openAndStart();
    std::vector<std::pair<int64_t, int64_t>> stamps;
    const Tap tap{.read = [&](const Period& period) {
        stamps.emplace_back(period.position, period.timeNs / 1'000'000);
    }};

    device.step(tap);
    device.step(tap);
    device.repeat();
    device.step(tap);
    device.stall(2);
    device.step(tap);
    device.jump(-200);
    device.step(tap);
    device.shiftTime(5'000'000);
    device.step(tap);
    // A step adds 48 frames and 1 ms. After the repeat the position stays at 48 while the time
    // moves on. The stall of 2 makes the next step count for three: 48 + 144 = 192, at 1005. The
    // jump gives 192 + 48 - 200 = 40, and the shift of 5 ms gives 1006 + 1 + 5 = 1012.
    EXPECT_EQ(stamps,
              decltype(stamps)({{0, 1000}, {48, 1001}, {48, 1002}, {192, 1005}, {40, 1006}, {88, 1012}}));

    device.misbehave([](auto& faults) { faults.vanished = true; });
    EXPECT_FALSE(device.step());
}

TEST_F(Loopback, StopWaitsForTheSwitchOnItsOwnThread) {
    std::promise<void> entered;
    std::atomic<bool> left = false;
    onSwitch = [&](int32_t) {
        // A promise can be set only once. The first switch stays in the loop below until the
        // device no longer runs, so no second one gets here in between.
        entered.set_value();
        while (device.isRunning())
            std::this_thread::yield();
        left = true;
    };
    device.configure([](auto& settings) { settings.stepped = false; });
    openAndStart();

    entered.get_future().wait();
    driver->stop();
    EXPECT_TRUE(left);
    EXPECT_FALSE(device.step());
    // Messages depend on the buffers and not on running: the callback still answers with the value
    // it was given after the stop, and there is no answer once the buffers are gone.
    EXPECT_EQ(device.send(OksaMessage::resetRequest, 7), 7);
    driver->disposeBuffers();
    EXPECT_EQ(device.send(OksaMessage::resetRequest, 7), std::nullopt);
}

TEST_F(Loopback, IsSteppedAndDisturbedWhileItIsReopened) {
    std::atomic<bool> mayRun = false;
    std::atomic<int> switches = 0;
    onSwitch = [&](int32_t) {
        ++switches;
        std::this_thread::yield();
        // `mayRun` falls only after `stop` has returned, so a switch that outlasts the stop fails
        // here. The yield before it gives such a switch time to be caught.
        EXPECT_TRUE(mayRun);
    };
    const std::jthread stepper([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            device.step();
            device.repeat();
            device.send(OksaMessage::resyncRequest);
        }
    });

    for (int round = 1; round <= 50; ++round) {
        device.configure([&](auto& settings) { settings.bufferSize = round; });
        // Cleared before the start, so that the wait below is for a switch of this round.
        switches = 0;
        mayRun = true;
        openAndStart();
        while (switches == 0)
            std::this_thread::yield();
        driver->stop();
        mayRun = false;
        driver.reset();
    }
    EXPECT_EQ(device.liveObjects(), 0);
}

} // namespace
} // namespace Standin
