// A broken stream heals by itself. The timer never ticks here.
#include "system/audio/disturbances.h"

#include <algorithm>

namespace Kestrova::Quarn {
namespace {

constexpr int32_t kFrames = AudioPath::kFrames;
constexpr int kCallbacksToHeal = 10;

void expectRecovery(AudioPath& path, const Disturbance& disturbance) {
    std::string played = disturbance.cause(path);
    played += path.play(kCallbacksToHeal - 1);
    // Silence may stand in for what was lost, but nothing is played late, twice or in pieces.
    EXPECT_EQ(played.find(AudioPath::kOther), std::string::npos) << played;
    if (path.mode == Mode::direct) {
        EXPECT_EQ(played.find(AudioPath::kSilence), std::string::npos) << played;
    }
    EXPECT_EQ(path.play(4), "====") << "after " << played;
}

void expectRecoveryFromEach(Mode mode, AudioPath::Finish finish, int64_t startPosition) {
    SCOPED_TRACE(startPosition);
    AudioPath path(mode);
    path.finish = finish;
    path.driver->configure([&](auto& settings) { settings.startPosition = startPosition; });
    path.open();

    for (const Disturbance& disturbance : disturbancesIn(mode)) {
        SCOPED_TRACE(disturbance.name);
        ASSERT_EQ(path.manager->start(), kResultOk);
        path.play(2);
        expectRecovery(path, disturbance); // The first block has not reached the driver yet.
        expectRecovery(path, disturbance);
        path.stopNow();
    }
}

TEST(Recovery, LosesNothingInDirectMode) {
    expectRecoveryFromEach(Mode::direct, {}, 4 * kFrames);
}

TEST(Recovery, RestoresTheSameDelayWhenBlocksAreQuick) {
    for (const int64_t startPosition : {4 * kFrames, 5 * kFrames + 100})
        expectRecoveryFromEach(Mode::fifo, AudioPath::Finish::beforeOutputStep, startPosition);
}

TEST(Recovery, RestoresTheSameDelayWhenBlocksAreSlow) {
    for (const int64_t startPosition : {4 * kFrames, 5 * kFrames + 100})
        expectRecoveryFromEach(Mode::fifo, AudioPath::Finish::afterOutputStep, startPosition);
}

/// Plays a steady stream, then some switches in which `call` fails or throws, then those in which the
/// stream must heal.
std::string playThrough(Mode mode, Standin::Call call, bool throws, bool foreign, int switches) {
    AudioPath path(mode);
    path.openAndStart();
    std::string played = path.play(8);
    path.driver->misbehave([&](auto& faults) {
        (throws ? faults.throwing : faults.failing) = {call};
        faults.foreignExceptions = foreign;
    });
    played += path.play(switches);
    path.driver->misbehave([](auto& faults) { faults = {}; });
    return played + path.play(kCallbacksToHeal);
}

TEST(Recovery, ADriverThatThrowsInABufferSwitchCostsWhatItsFailureWould) {
    using enum Standin::Call;
    const struct {
        Standin::Call call;
        char during; ///< What each switch with a throw plays.
    } cases[] = {{getSamplePosition, AudioPath::kSilence}, {outputReady, AudioPath::kExact}};
    for (const Mode mode : {Mode::direct, Mode::fifo})
        for (const auto& [call, during] : cases)
            for (const auto& [foreign, switches] : {std::pair{false, 1}, {false, 3}, {true, 3}}) {
                SCOPED_TRACE(testing::Message() << mode << ", call " << static_cast<int>(call) << " x"
                                                << switches << ", foreign " << foreign);
                const std::string thrown = playThrough(mode, call, true, foreign, switches);
                EXPECT_EQ(thrown, playThrough(mode, call, false, false, switches));
                EXPECT_EQ(thrown.substr(8, switches), std::string(switches, during)) << thrown;
                EXPECT_EQ(thrown.find(AudioPath::kOther), std::string::npos) << thrown;
                EXPECT_TRUE(thrown.ends_with("====")) << thrown;
            }
}

using BlockPositions = AudioPathInEachMode;
QUARN_TEST_IN_EACH_MODE(BlockPositions);

TEST_P(BlockPositions, LeapOverMissedBuffersAndNeverGoBack) {
    std::vector<int64_t> blocks;
    path.onBlock = [&](const ClientBlock& block) { blocks.push_back(block.position / kFrames); };
    path.openAndStart();
    path.play(3);
    path.driver->stall(2);
    path.play(2);
    path.driver->jump(-5 * kFrames);
    path.play(2);
    path.driver->jump(100 * kFrames);
    path.play(2);
    EXPECT_EQ(blocks, (std::vector<int64_t>{0, 1, 4, 5, 6, 7, 108, 109}));
}

TEST_P(BlockPositions, BeginAtZeroWhenTheDriversAreNegative) {
    std::vector<int64_t> positions;
    path.onBlock = [&](const ClientBlock& block) { positions.push_back(block.position); };
    path.driver->configure([](auto& settings) { settings.startPosition = -3 * kFrames - 10; });
    path.openAndStart();
    EXPECT_EQ(path.play(8), direct ? "_/======" : "_____/==");
    for (int64_t due = 0; const int64_t position : positions)
        EXPECT_EQ(position, std::exchange(due, due + kFrames));
}

TEST_P(BlockPositions, NeverGoBackWhateverPositionsTheDriverGives) {
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
    struct Leg {
        int switches;
        int64_t jumpAfter;
    };
    // Leaps from near the lowest wrapped position to near the highest and back, again and again: each
    // takes the block position forward by almost 2^55, more often than an int64 could count.
    constexpr int64_t kLeap = (int64_t{1} << 55) - 16384;
    std::vector<Leg> seesaw;
    for (int leap = 0; leap < 300; ++leap)
        seesaw.insert(seesaw.end(), {{1, kLeap}, {1, -kLeap - 2 * kFrames}});
    seesaw.push_back({2, 0});

    const struct {
        int64_t start;
        std::vector<Leg> legs;
    } cases[] = {
        {-1000, {{4, -400}, {3, 0}}},
        {-257, {{2, -300}, {2, 1000}, {2, -5000}, {2, 0}}},
        {kLowest, {{3, -600}, {3, 0}}},
        {kLowest + 1000, {{2, -900}, {2, 0}}},
        {0, {{2, -2 * kFrames}, {3, 0}}},
        {kHighest - 64 * kFrames, {{2, kLowest / 2}, {2, kHighest / 2}, {2, -kHighest / 4}, {2, 0}}},
        {int64_t{1} << 40, {{2, int64_t{1} << 50}, {2, -(int64_t{1} << 51)}, {2, int64_t{1} << 62}, {2, 0}}},
        {(int64_t{1} << 54) - 2 * kFrames, {{4, 0}}},
        {-(int64_t{1} << 54) - 2 * kFrames, {{4, 0}}},
        {-(int64_t{1} << 54) + 4096, seesaw},
    };
    path.open();
    for (const auto& [firstPosition, legs] : cases) {
        const int64_t start = firstPosition; // Clang 14 cannot capture a structured binding.
        SCOPED_TRACE(start);
        std::vector<int64_t> positions;
        path.onBlock = [&](const ClientBlock& block) { positions.push_back(block.position); };
        path.driver->configure([&](auto& settings) { settings.startPosition = start; });
        ASSERT_EQ(path.manager->start(), kResultOk);
        int switches = 0;
        for (const auto& [count, jump] : legs) {
            path.play(count);
            switches += count;
            path.driver->jump(jump);
        }
        path.onBlock = nullptr;
        path.stopNow();

        // No block at or before the one before it.
        EXPECT_EQ(std::ranges::adjacent_find(positions, std::greater_equal<>{}), positions.end())
            << testing::PrintToString(positions);
        if (direct) {
            EXPECT_EQ(std::ssize(positions), switches - 1) << testing::PrintToString(positions);
        }
    }
}

TEST(BlockPositionsThroughFifos, LeapOverTheBlocksThatALateClientMissed) {
    AudioPath path(Mode::fifo);
    std::vector<int64_t> blocks;
    path.onBlock = [&](const ClientBlock& block) { blocks.push_back(block.position / kFrames); };
    path.openAndStart();
    path.play(3);
    path.playHeldUp(path.inCallback, 5);
    path.play(2);
    EXPECT_EQ(blocks, (std::vector<int64_t>{0, 1, 2, 6, 7, 8}));
}

} // namespace
} // namespace Kestrova::Quarn
