// The host and a hostile driver do things to the built library at random, and it has to survive.
//
//   QUARN_FIRST_SEED=1000 QUARN_SEED_COUNT=2500 scenario_tests --gtest_filter='Scenario.*'
//
// A seed fixes what is drawn, but not how the threads meet: a failure may take `--gtest_repeat` to show
// again. Each seed is printed before it runs, so that a crash or a sanitizer's report follows its own.
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "system/scenario/actions.h"

#include <gtest/gtest.h>

namespace Kestrova::Quarn::Scenario {
namespace {

class Run {
public:
    Run(Standin::LoopbackControl& driver, uint64_t seed) : random(seed), studio(driver, random.fork()) {}

    void play() {
        constexpr int kRounds = 2;
        for (int round = 0; round < kRounds && !testing::Test::HasFailure(); ++round) {
            weather(Weather::storm);
            while (!recovers()) {
            }

            const uint32_t stream = studio.hardware.streamSerial();
            for (int spell = 0; spell < kRounds; ++spell) {
                weather(Weather::rough);
                if (!recovers())
                    break;
                EXPECT_EQ(studio.hardware.streamSerial(), stream) << "the driver was started again";
            }
        }

        // The end comes in any state, with or without the host's farewell.
        weather(Weather::storm);
        if (!random.oneIn(4)) {
            EXPECT_EQ(studio.manager->terminate(), kResultOk);
        }
        studio.reactToMessages(nullptr);
    }

    std::string history() { return *log.lock(); }

private:
    void weather(Weather kind) {
        studio.reactToMessages([this, kind] { react(kind); });
        for (int32_t left = random.between(1, kind == Weather::storm ? 20 : 6); left > 0; --left) {
            act(drawAction(kind, random), random, "\n  ");
            studio.hardware.letTurnsPass(random.pick({0, 0, 1, 1, 2, 3, 5, 14}));
        }
    }

    void react(Weather kind) {
        constexpr int kDeepest = 3;
        if (depth == kDeepest || listenerRandom.coin())
            return;
        ++depth;
        for (int32_t left = listenerRandom.between(1, 2); left > 0; --left)
            act(drawAction(kind, listenerRandom), listenerRandom, "\n    in a message: ");
        --depth;
    }

    void act(const Action& action, Random& dice, const char* prefix) {
        log.lock()->append(prefix).append(action.name);
        action.run(studio, dice);
    }

    bool recovers() {
        log.lock()->append("\n  (calm)");
        return studio.expectRecovery();
    }

    Random random;
    Random listenerRandom = random.fork();
    int depth = 0; ///< Of messages inside messages.
    Standin::Guarded<std::string> log;
    Studio studio;
};

uint64_t fromEnvironment(const char* name, uint64_t otherwise) {
    const char* const text = std::getenv(name);
    return text ? std::stoull(text) : otherwise;
}

TEST(Scenario, SurvivesAHostileDriverAndARestlessHost) {
    const uint64_t first = fromEnvironment("QUARN_FIRST_SEED", 0);
    const uint64_t count = fromEnvironment("QUARN_SEED_COUNT", 40);

    Standin::Machine machine;
    const auto& driver = Standin::LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE);
    const Standin::Library staysLoaded(QUARN_LIBRARY); // So that a leak's report can name its functions.

    for (uint64_t seed = first; seed < first + count; ++seed) {
        const std::string name = "seed " + std::to_string(seed);
        std::cout << name << '\n' << std::flush;
        const Watchdog watchdog(name);

        std::optional<Scenario::Run> run(std::in_place, *driver, seed);
        run->play();
        const std::string history = run->history();
        run.reset();
        ASSERT_FALSE(HasFailure()) << name << " failed, after:" << history;
    }
}

} // namespace
} // namespace Kestrova::Quarn::Scenario
