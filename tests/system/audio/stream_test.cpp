// A steady stream: its delay, its positions, its time code, and what it reports.
#include "system/audio/audio_path.h"

#include <algorithm>

namespace Kestrova::Quarn {
namespace {

using Standin::Message;
using Messages = std::vector<Message>;

Message fromDevice(const char* id) {
    return {id, {{kDeviceIndex, int64_t{0}}}};
}

using Stream = AudioPathInEachMode;
QUARN_TEST_IN_EACH_MODE(Stream);

TEST_P(Stream, RunsABlockForEachBufferFromTheSecondOn) {
    path.open();
    for (const int64_t startPosition : {int64_t{0}, int64_t{1000}, (int64_t{1} << 32) - 3 * kFrames}) {
        SCOPED_TRACE(startPosition);
        path.driver->configure([&](auto& settings) { settings.startPosition = startPosition; });
        int64_t switchTimeNs = 0;
        int64_t blocks = 0;
        path.tap.feed = [&](const Standin::Period& period) { switchTimeNs = period.timeNs; };
        path.onBlock = [&](const ClientBlock& block) {
            EXPECT_EQ(block.position, blocks++ * kFrames);
            EXPECT_EQ(block.timeNs, switchTimeNs);
            EXPECT_EQ(block.frames, kFrames);
            EXPECT_EQ(block.devices.count(), 1);
            EXPECT_EQ(Standin::query<IDevice>(block.devices.at(0)), path.device);
            EXPECT_EQ(block.devices.at(1), nullptr);
        };

        ASSERT_EQ(path.manager->start(), kResultOk);
        path.driver->clearRecords();
        for (int buffer = 0; buffer < 8; ++buffer) {
            path.play(1);
            EXPECT_EQ(blocks, buffer);
        }
        EXPECT_EQ(path.driver->records().count(Standin::Call::outputReady), 8);
        path.onBlock = nullptr;
        path.stopNow();
    }
}

TEST_P(Stream, PassesInputOnInTheSameCallbackOrThroughTheFifosInTheNext) {
    path.open();
    for (const auto finish : {AudioPath::Finish::beforeOutputStep, AudioPath::Finish::afterOutputStep})
        for (const int64_t startPosition : {0, 1, kFrames - 1, 5 * kFrames}) {
            path.finish = finish;
            path.driver->configure([&](auto& settings) { settings.startPosition = startPosition; });
            ASSERT_EQ(path.manager->start(), kResultOk);
            EXPECT_EQ(path.play(10), direct ? "_/========" : "__/=======") << startPosition;
            path.stopNow();
        }
}

TEST_P(Stream, HasTheRoundTripThatItsLatenciesTell) {
    path.driver->configure([](auto& settings) {
        settings.switching.loop = true;
        settings.extraInputLatency = 13;
        settings.extraOutputLatency = 300;
    });
    constexpr int64_t kClickPosition = 2 * kFrames;
    std::vector<int64_t> heardAt;
    path.onProcess = [&](const ClientBlock& block) {
        if (block.position == kClickPosition)
            block.samples(path.output(0))[0] = 0.5f;
        for (int32_t frame = 0; frame < block.frames; ++frame)
            if (block.samples(path.input(0))[frame] != 0)
                heardAt.push_back(block.position + frame);
    };
    path.openAndStart();
    path.steps(16);

    int64_t input = 0;
    int64_t output = 0;
    ASSERT_EQ(path.device->getLatencies(&input, &output), kResultOk);
    EXPECT_EQ(input, kFrames + 13);
    EXPECT_EQ(output, (direct ? 1 : 2) * kFrames + 300);
    EXPECT_EQ(heardAt, std::vector{kClickPosition + input + output});
}

TEST_P(Stream, WaitsUntilTheTimeStampsHaveSettled) {
    constexpr int64_t kPeriodNs = 5'333'333;
    path.openAndStart();
    EXPECT_EQ(path.play(1), "_");
    for (const int64_t errorNs : {-kPeriodNs, int64_t{-4'000'000}, int64_t{2'700'000}, int64_t{1'600'000}}) {
        path.driver->shiftTime(errorNs);
        EXPECT_EQ(path.play(1), "_") << errorNs;
    }
    EXPECT_EQ(path.blockCount, 0);
    EXPECT_EQ(path.play(4), direct ? "/===" : "_/==");

    // From here on they are passed on, and judged no more.
    path.driver->shiftTime(-100 * kPeriodNs);
    EXPECT_EQ(path.play(4), "====");
    path.tick();
    EXPECT_EQ(std::ranges::count(path.takeMessageIds(), kDropoutDetected), 0);
}

TEST_P(Stream, KeepsItsModeUntilTheNextStart) {
    path.openAndStart();
    path.play(4);
    path.driver->configure([&](auto& settings) { settings.switching.direct = !direct; });
    EXPECT_EQ(path.play(6), "======");
    path.stopNow();

    ASSERT_EQ(path.manager->start(), kResultOk);
    path.steps(2);
    int64_t input = 0;
    int64_t output = 0;
    path.device->getLatencies(&input, &output);
    EXPECT_EQ(output, (direct ? 2 : 1) * kFrames);
}

TEST_P(Stream, RunsWithOutputsAlone) {
    path.open(false);
    path.onProcess = [&](const ClientBlock& block) { block.samples(path.output(1)).back() = -0.5f; };
    ASSERT_EQ(path.manager->start(), kResultOk);
    path.steps(4);
    path.driver->jump(-100);
    path.steps(4);
    path.step({.read = [](const Standin::Period& period) {
        EXPECT_TRUE(period.inputs[0].empty());
        EXPECT_EQ(period.outputs[1].back(), std::byte{0xC0});
    }});
}

TEST_P(Stream, TellsValidTimeCodeOnTheCountOfTheBlocks) {
    constexpr int64_t kStart = 7000;
    constexpr int64_t kOffset = int64_t{1} << 33;
    path.driver->configure([](auto& settings) {
        settings.timeCode = Standin::LoopbackSettings::Support::answersProbe;
        settings.switching.withTime = true;
        settings.switching.timeCodeOffset = kOffset;
        settings.startPosition = kStart;
    });
    std::vector<TimePosition> heard;
    TimeListener timeListener([&](const TimePosition& position) { heard.push_back(position); });
    TimePosition due{};
    path.tap.feed = [&](const Standin::Period& period) { due.timeCode = period.position + kOffset; };
    path.onBlock = [&](const ClientBlock& block) {
        due = {due.timeCode, true, block.timeNs, block.position, block.frames};
    };
    const auto playWith = [&](uint32_t flags) {
        path.driver->configure([&](auto& settings) { settings.switching.timeCodeFlags = flags; });
        path.play(1);
        return std::exchange(heard, {});
    };
    constexpr uint32_t kRolling = OksaTimeCode::kValid | OksaTimeCode::kRunning;

    ITimePositionSource* const source = path.open().getTimePositionSource();
    ASSERT_EQ(source->setTimePositionListener(&timeListener), kResultOk);
    ASSERT_EQ(path.manager->start(), kResultOk);
    EXPECT_EQ(playWith(kRolling).size(), direct ? 1u : 0u); // The FIFOs are not aligned yet.

    for (const int64_t leap : {0, 0, -5000, 0}) {
        path.driver->jump(leap);
        const auto told = playWith(kRolling);
        EXPECT_EQ(told, std::vector{due});
    }
    const auto parked = playWith(OksaTimeCode::kValid);
    due.running = false;
    EXPECT_EQ(parked, std::vector{due});
    EXPECT_TRUE(playWith(OksaTimeCode::kRunning).empty());

    ASSERT_EQ(source->setTimePositionListener(nullptr), kResultOk);
    EXPECT_TRUE(playWith(kRolling).empty());
}

// Messages

TEST_P(Stream, ReportsNoTroubleFromACleanStartToACleanStop) {
    const auto playTicking = [&](int switches) {
        for (int done = 0; done < switches; ++done) {
            path.play(1);
            path.tick();
        }
    };
    path.open();
    Messages expected = {{kBlockSizeChanged}};
    for (const auto finish : {AudioPath::Finish::beforeOutputStep, AudioPath::Finish::afterOutputStep})
        for (const bool immediate : {false, true}) {
            path.finish = finish;
            ASSERT_EQ(path.manager->start(), kResultOk);
            playTicking(8);
            // The control lock is this thread's, so even the ticks during the stop are heard.
            path.stopDraining(immediate, [&] { playTicking(6); });
            path.tick();

            if (!direct) // Only the first callback shows that the FIFOs will add a block.
                expected.push_back(fromDevice(kLatencyChanged));
            EXPECT_EQ(path.takeMessages(), std::exchange(expected, {}));
        }
}

TEST_P(Stream, ReportsEachKindOfTroubleOnceAndOnlyFromTheTimer) {
    const Message dropout = fromDevice(kDropoutDetected);
    const Message overload = fromDevice(kOverloadDetected);
    const Message resync = fromDevice(kResyncRequested);
    const Message latency = fromDevice(kLatencyChanged);
    Standin::LoopbackControl& driver = *path.driver;
    const auto lengthenLatency = [&] {
        driver.configure([](auto& settings) { ++settings.extraInputLatency; });
        driver.send(OksaMessage::latenciesChanged);
    };
    const struct {
        const char* name;
        std::function<void()> cause;
        Messages direct, fifo;
    } cases[] = {
        {"stall", [&] { driver.stall(2); }, {}, {dropout, overload}},
        {"jump back", [&] { driver.jump(-3 * kFrames); }, {resync}, {resync}},
        {"odd jump", [&] { driver.jump(5); }, {}, {resync}},
        {"repeat", [&] { driver.repeat(); }, {}, {resync}},
        {"resync", [&] { driver.send(OksaMessage::resyncRequest); }, {resync}, {resync}},
        {"overload", [&] { driver.send(OksaMessage::overload); }, {overload}, {overload}},
        {"new latency", lengthenLatency, {latency}, {latency}},
        {"same latency", [&] { driver.send(OksaMessage::latenciesChanged); }, {}, {}},
    };

    path.openAndStart();
    path.play(8);
    path.tick();
    path.takeMessages();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        for (int times = 0; times < 2; ++times) {
            each.cause();
            path.play(10);
        }
        EXPECT_EQ(path.takeMessages(), Messages{});
        path.tick(2);
        EXPECT_EQ(path.takeMessages(), direct ? each.direct : each.fifo);
        EXPECT_EQ(path.play(3), "===");
    }
}

TEST(StreamThroughFifos, ReportsALateClientAsAnOverloadAndLostInputAsADropout) {
    AudioPath path(Mode::fifo);
    path.openAndStart();
    const auto reportsAfterHoldUp = [&](int switches) {
        path.play(10);
        path.tick();
        path.takeMessages();
        path.playHeldUp(path.inCallback, switches);
        path.play(10);
        path.tick();
        return path.takeMessages();
    };
    EXPECT_EQ(reportsAfterHoldUp(1), Messages{});
    EXPECT_EQ(reportsAfterHoldUp(2), Messages{fromDevice(kOverloadDetected)});
    EXPECT_EQ(reportsAfterHoldUp(6), (Messages{fromDevice(kDropoutDetected), fromDevice(kOverloadDetected)}));
}

TEST_P(Stream, BeginsAnewOnAResyncBeforeItsFirstBlock) {
    path.openAndStart();
    path.play(1);
    path.takeMessages();
    path.driver->send(OksaMessage::resyncRequest);
    path.tick();
    EXPECT_EQ(path.takeMessages().at(0), fromDevice(kResyncRequested));

    // The stamps are taken on trust now.
    path.driver->shiftTime(1'000'000'000);
    path.play(1);
    eventually([&] { return path.blockCount == 1; });
    path.awaitBlocks();
    EXPECT_EQ(path.play(3), direct ? "===" : "/==");
}

TEST_P(Stream, PlaysOnThroughALaterResyncAfterItHasBegunAnew) {
    path.openAndStart();
    path.play(1);
    path.driver->send(OksaMessage::resyncRequest);
    // The buffer that ends the old stream is also the first with settled stamps.
    path.draining([&] { path.tick(); }, [&] { path.step(); });
    path.play(4);

    path.driver->send(OksaMessage::resyncRequest);
    path.tick();
    EXPECT_EQ(path.play(3), "===");
}

} // namespace
} // namespace Kestrova::Quarn
